// Debug trace lines of the instrument model ("Set VoltDIV!", "CH1:Set Probe").
//
// They stand in for the debugger output of the original platform: by default
// they go nowhere, a sink installed by the application or a test receives
// each line. Safe to call from any thread.
#pragma once

#include <string>

using ModelTraceSink = void (*)(const std::string& line);

// Installs the sink (null: discard). Returns the previous one.
ModelTraceSink SetModelTraceSink(ModelTraceSink sink);

// Sends one line to the sink, if any.
void ModelTrace(const std::string& line);
