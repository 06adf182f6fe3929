// The setup readback of the instrument product: the "SETUp:ALL?" reply into
// the model (channels, run state, horizontal, acquisition, sweep, memory
// depth, trigger mode and the fields of all fourteen trigger modes), the
// system information (":PRIVate:GET:SYSTem:INFO?"), the generator settings
// ("DDS:SETUp:ALL?") and the "SETUp:NORMal?" test.
//
// The reply parsers are separate from the queries so that they can be
// tested and fuzzed on their own. Every value is checked before it reaches
// the model: a value the model cannot hold keeps the old one and writes a
// trace line (plat::DebugTrace).
//
// Rules: `<scope/instrument/reply_fields.h>` (the one field reader and its
// conversions; other reply parsers reuse it) and
// `<scope/instrument/setup_readback.h>`. Pauses are on the product's clock
// (`CProduct::Clock`).
// What holds:
//   - A value the model cannot hold keeps the old value, with a
//     "Readback: ..." trace line. A memory depth outside 4000/16000/32000/64000
//     is kept as read, with index 0, when it lies in 1..`kMaxMemoryDepth` = 64M.
//   - A setup reply that did not come in time is asked for again, up to
//     `kSetupReadAsks` times, never once the link is lost.
//   - A setup reply that came (whole or not) is applied up to its first
//     missing field; `SetupReplyCame()` tells the connect whether one came.
//     Without one the connect closes the link and tells the frame why
//     (`kSetupNotSentText`).
#pragma once

#include <cstdint>

#include <string>
#include <string_view>

class CProductKLX300;

namespace brisolt::link {

class LinkClock;

// Fields of a complete setup reply with four analog channels: 4 x 7 channel
// fields, 12 general fields and 175 trigger fields.
inline constexpr int kSetupChannelFields = 7;
inline constexpr int kSetupGeneralFields = 12;
inline constexpr int kSetupTriggerFields = 175;
// The largest memory depth the instrument offers (64M samples on one
// channel); a readback beyond it keeps the old depth.
inline constexpr int32_t kMaxMemoryDepth = 64000000;
inline constexpr int kSetupFieldCount = 4 * kSetupChannelFields + kSetupGeneralFields + kSetupTriggerFields;
// How often one setup readback asks for a reply that did not come in time.
// Each ask is bounded by the session's time-out, and a link the transport
// finds lost (the instrument stopped moving) ends the asking at once.
inline constexpr int kSetupReadAsks = 3;
// What the frame shows after a connect whose instrument answered the
// identity query but sent no setup reply (in place of "The device is not
// connected!"): language text kSetupNotSentText, made in the current
// language by SetupNotSentText(); kSetupNotSentEnglish while no language
// table is registered.
inline constexpr int kSetupNotSentText = 10151;
inline constexpr const char* kSetupNotSentEnglish =
    "The device answered but sent no setup. The device is not connected!";
std::string SetupNotSentText();

// Applies a setup reply field by field, posting the frame notifications as
// it goes. Returns the number of fields taken; the reply was complete when
// that is kSetupFieldCount.
int ApplySetupReply(CProductKLX300& product, std::string_view reply);

// Parses a system-information reply into the four fields. False (nothing
// changed) for a reply shorter than 4 bytes.
bool ApplySystemInfoReply(CProductKLX300& product, std::string_view reply);

// Applies a generator reply for `count` generator channels (at most three
// are addressed). Returns the number of channel blocks read completely.
int ApplyGeneratorReply(CProductKLX300& product, std::string_view reply, int count);

// 1 when the second field of a "SETUp:NORMal?" reply is exactly "6", else 0.
int ParseSetupNormalReply(std::string_view reply);

// ":PRIVate:GET:SYSTem:INFO?" with its 200 ms wait: 1 when a reply of at
// least 4 bytes was read and parsed, else 0.
int QuerySystemInfo(CProductKLX300& product);

}  // namespace brisolt::link
