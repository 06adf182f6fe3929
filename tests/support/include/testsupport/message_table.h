// Who sends each scope message to whom, and what its lParam carries.
//
// One row per use: an identifier that serves several receivers (1127 is a
// volts/div request to the communication thread and a notification to the
// main frame) has a row for each. The program does not read it: it is the
// oracle the tests hold the dispatcher, the trigger table and the senders'
// payloads against.
#pragma once

#include <cstdint>
#include <span>

#include "platform/thread/message.h"
#include "scope/messages/message_ids.h"

namespace scope {

enum class MessageTarget : std::uint8_t { CommThread, DataThread, MainFrame, Panel };

// What lParam (or the payload) carries.
enum class LParamKind : std::uint8_t {
  Zero,            // lParam 0, no payload
  Value,           // a number in lParam (index, flag, position, screen level)
  HeapInt64,       // payload std::int64_t
  HeapDouble,      // payload double
  HeapText,        // payload std::string
  HeapTextOrNone,  // payload std::string, or no payload
  HeapWaveforms,   // payload: the set of eight sample records
  Window,          // lParam: the panel window (plat::WindowId) to answer
};

// Senders, as the thread they post from.
enum MessageSender : std::uint8_t {
  kFromUserInterface = 1,  // view, frame, dialogs, pages, panels, trigger-mode drags
  kFromCommThread = 2,     // dispatcher, settings push, readback, waveform transfer
  kFromDataThread = 4,     // level and position forwarding, export
};

struct MessageUse {
  ScopeMessageId id;
  MessageTarget target;
  LParamKind lParam;
  std::uint8_t senders;  // MessageSender bits
  bool synchronous;      // sent (the sender waits), not posted
};

// Every use, in the order of the identifier tables.
std::span<const MessageUse> MessageUses();

// The use of an identifier at a target, or null when it has none there.
const MessageUse* FindMessageUse(std::uint32_t id, MessageTarget target);

// Whether a message's lParam and payload have the kind its use at the target
// names (false for an identifier the target does not receive).
bool PayloadMatches(const plat::Message& msg, MessageTarget target);

}  // namespace scope
