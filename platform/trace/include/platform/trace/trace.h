// The debug trace of every layer: the device-context layer's refused
// deletes, the USB and transport recovery steps, the editor's notes.
//
// They stand in for the debugger output of the original platform. Each line
// goes to the sink a test or the application installed; without one, to
// standard error when the environment variable BRISOLT_DEBUG_TRACE is set
// (to anything), and nowhere otherwise. On standard error a line ends with
// one line end (added when the caller gave none), and control characters
// other than tab and line end appear as \xNN, so text from outside cannot drive the
// terminal. A trace line never carries a secret or a file's content: the
// callers name what happened, not the data.
//
// Safe to call from any thread; one line is written in one piece.
#pragma once

#include <string>
#include <string_view>

namespace plat {

using DebugTraceSink = void (*)(std::string_view line);

// Installs the sink (null: the default above). Returns the previous one.
DebugTraceSink SetDebugTraceSink(DebugTraceSink sink);

// Sends one line (as given, line end or not) to the sink or the default.
void DebugTrace(std::string_view line);

// True when BRISOLT_DEBUG_TRACE is set in the environment (read per call).
bool DebugTraceSwitchOn();

// The bytes the default writes to standard error for one line.
std::string DebugTraceStderrText(std::string_view line);

}  // namespace plat
