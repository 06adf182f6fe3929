// The one table of the settings outside the trigger parameters: channels,
// the trigger's mode and sweep, horizontal, acquisition, display, run
// control, generator, logic pods and the link actions (connect, disconnect,
// setup re-read). One row per request identifier holds everything the
// request means: the dispatcher's trace text, its check, its model update,
// what follows the queuing, the function that writes its command line in the
// settings push and what follows the line.
//
// The trigger parameters have their own table
// (scope/model/trigger/trigger_params.h); the dispatcher and the push look
// here first and there second.
//
// A new setting is one row here, and for a channel setting these places
// besides (HACKING.md, "Adding a message or a trigger parameter", says what
// goes where; `git grep SetInvert` shows one filled in):
//   - its identifier in scope/messages/message_ids.h, inside its block
//     (kChannelRequests ends at SetInvert: move the end), and its use in the
//     tests' message table, tests/support/src/message_table.cpp;
//   - the model: CChannel's field, setter, getter and default in Init
//     (scope/model/core), option texts in ChannelTables filled by CProduct;
//   - tests: the golden line (test_settings_push.cpp), the model effect
//     (tests/scope/engine/test_dispatch.cpp), the default (test_channel.cpp);
//   - the readback: its applier in setup_readback.cpp where the setup reply
//     carries it (kSetupChannelFields), and the whole-reply and round-trip
//     tests in tests/scope/instrument/readback/test_setup_readback.cpp;
//   - the fake instrument: its handler in FakeSetup::Commands() and its query
//     (a reply field of FakeSetup, or an accessor where no reply carries it),
//     FakeScope where it changes the signal (tests/fake);
//   - the UI: its getter on IScopeModel (scope/ui/model_access.h), in
//     ProductModel (product_model.cpp) and in the tests' FakeModel
//     (tests/scope/ui/fake_model.h); its control in CDlgCHSetup
//     (scope/ui/dialogs.cpp) and a test of its post (test_dialogs.cpp);
//   - the language: its label under the control identifier in
//     scope/ui/res/default.lug, and the entry count in
//     BuiltInLanguage.HoldsTheProgramsTexts (tests/common/lang);
//   - the help page (docs/help/brisolt/Help-English.html).
// The saved document (.spj) has no room for it: its channel record keeps the
// original archive's layout (document_file.h), so the setting is neither
// saved nor restored there.
//
// Rows are checked when the table is compiled: identifiers are unique and lie
// in the dispatcher's request blocks, a queued request has a command unless
// its row says it writes nothing, an action has no command and nothing after
// the queuing, every command format has the directives its writer fills, and
// a writer that takes words has them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/thread/message.h"
#include "scope/messages/message_ids.h"

class CProduct;

// A word list indexed by code (the command words).
struct SettingWords {
  const char* const* list = nullptr;
  int count = 0;
};

struct SettingCommand;

// What a command writer is handed: the queued record, the model it reads
// and its row's command (format and words).
struct SettingLine {
  const CProduct& product;
  const plat::Message& record;
  int generatorChannel;  // the drain's current generator channel (0-based)
  const SettingCommand& command;
};

struct SettingCommand {
  // The line of a queued record; nullopt (with a trace line) when the record
  // or the model holds nothing the command can use. Null: no command.
  std::optional<std::string> (*write)(const SettingLine& line) = nullptr;
  const char* format = nullptr;
  SettingWords words;
  // The directives the writer fills, in order: d an integer, s a text, e a
  // number (checked against the format at compile time).
  const char* fills = "";
  bool takesWords = false;
  // A queued record that writes nothing on purpose.
  bool writesNothing = false;
  // A record that changes the drain's state instead of writing a line; its
  // text goes to the trace only.
  std::string (*instead)(CProduct& product, const plat::Message& record) = nullptr;
  // After the line went out on a live link (posts, pauses).
  void (*sent)(CProduct& product, const plat::Message& record) = nullptr;

  constexpr bool Writes() const { return write != nullptr; }
};

struct SettingRow {
  scope::ScopeMessageId id{};
  const char* trace = nullptr;  // the dispatcher's trace line, or none
  // Why the request is ignored (it is then neither applied nor queued), or
  // null when the model holds what it names.
  const char* (*check)(const CProduct& product, const plat::Message& request) = nullptr;
  // The model update (an action: all it does). Returns why the model refused
  // the value (the request is then not queued), or null.
  const char* (*update)(CProduct& product, plat::Message& request) = nullptr;
  bool queued = true;  // false for an action
  // After the record was queued: posts its receivers must see after it. The
  // request is handed over without its heap value.
  void (*afterQueue)(CProduct& product, const plat::Message& request) = nullptr;
  SettingCommand command;
};

// Every row.
std::span<const SettingRow> SettingRows();
// The row of a request identifier; null for any other identifier (trigger
// parameters, spare numbers, data-thread identifiers).
const SettingRow* FindSettingRow(std::uint32_t requestId);
// The command of a queued record's identifier: its row's, or the one made
// from its trigger parameter's row (scope/model/trigger/trigger_params.h);
// null for an identifier with neither.
const SettingCommand* FindSettingCommand(std::uint32_t requestId);
