// The instrument protocol of the scope product: the command lines of the
// settings push, the "#9" waveform packets of the block transfer and the
// waveform text file. The product's protocol operations are built on these;
// they are public so that tests, fuzzers and benchmarks can reach each step.
//
// Rules: `<scope/instrument/protocol.h>`: one command table per family
// (`FormatCommandLine`), packet header parsing, the waveform transfer and the
// text export. Pauses and time bounds are on the product's clock
// (`CProduct::Clock`).
// Commands:
//   - Generator records carry their channel in lParam
//     (`kGeneratorChannelTag | channel`).
// The transfer:
//   - Logic records have the capture scale 1000 mV/div.
//   - Screen packets are told apart by their already-sent field (a data
//     packet's carries the bias of 99, a header's does not), never by length.
//   - A packet that goes back over samples already taken (a repeat) is not
//     taken and the next is asked for; so is a full-memory packet that does
//     not start the transfer before any was taken (one of an earlier
//     transfer). A full-memory packet that skips samples ends the fetch.
//   - Every fetch is bounded: at most 4 screen headers and 16 packets before a
//     header (or before the first full-memory packet), at most twice the
//     packets the announced target needs at the first packet's size plus 8,
//     and 2 s plus 1 ms per 10 announced bytes counted from the fetch's first
//     query on the wire. A fetch ending on a bound builds no records and counts
//     towards the lost link.
//   - Samples go into per-thread fetch buffers taken from the memory of
//     records that are gone. Each record then takes its channel's buffer cut
//     to the samples received (buffers over 1M samples are freed after the
//     read); positions a screen transfer never brought are 0, never an
//     earlier fetch's samples.
//   - Packet bytes become samples in blocks of 16 the compiler vectorises.
//   - A screen fetch makes room for at most 2500 samples per channel whatever
//     the memory depth.
// The export:
//   - The communication thread reads for an export also while the instrument
//     is stopped (scope/engine/device_threads.h): the file holds the capture
//     the instrument held when the export was asked for.
//   - A full-memory read for an export that brings no record ends the export
//     with text 10099 and no file.
//   - The export writes through the file layer's replacing writer
//     (platform/file/replacing_file.h): a new file beside a regular (or
//     absent) target, renamed over it only when complete (a link to a
//     regular file stays and names the new file); each step of `ExportFile`
//     is checked. A target that is no regular file (a FIFO, a device, a
//     folder) is refused at once, when asked for and again before the open,
//     which never blocks.
// A single capture reports its outcome in the status bar (1307 with wParam
// `kMessageTextToStatusBar`: "Single capture failed: no waveform received", an
// empty text after a capture with records).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/thread/message.h"

class CProduct;

namespace brisolt::link {

// The protocol's pauses and its time bounds run on the product's clock
// (CProduct::Clock). The pauses: before a full-memory read, before an export
// writes its file (the data thread installs the read's records meanwhile),
// after a packet too short for a header, and after an auto-scale before the
// setup is read again.
inline constexpr int kFullReadPauseMs = 1500;
inline constexpr int kExportInstallPauseMs = 2000;
inline constexpr int kNotReadyPauseMs = 100;
inline constexpr int kAutoScaleSettleMs = 5500;

// --- Settings push ----------------------------------------------------------

// A generator record (":SOURce<g>:..." commands, ids 1287-1290) may carry
// the generator channel it was posted for in lParam: kGeneratorChannelTag |
// channel (0-based). Without the tag the push uses the generator channel the
// drain has reached (the current channel, changed by record 1292).
inline constexpr int64_t kGeneratorChannelTag = 0x10000;
void TagGeneratorChannel(plat::Message& record, int channel);

// The command line for one queued record, written by its row's command
// (scope/instrument/settings_table.h), or nullopt when the record writes
// nothing (an id without a command, 1291, 1292, or a record whose index,
// channel or value is not usable; the latter with a trace line).
// `generatorChannel` is the drain's current generator channel (0-based).
std::optional<std::string> FormatCommandLine(const CProduct& product, const plat::Message& record,
                                             int generatorChannel);

// --- Waveform packets ---------------------------------------------------------

inline constexpr int kPacketHeaderSize = 128;
inline constexpr int kDataPacketHeaderSize = 29;
inline constexpr int kScreenTargetBias = 99;

// The bounds of one fetch. A packet that does not move the transfer on is
// asked for again; a fetch ends (with no records, the previous ones kept)
// after more header packets of the screen data than kMaxScreenHeaders, more
// packets before the first header (or the first full-memory packet) than
// kMaxStalePackets, more packets than twice what the announced target needs
// plus kFetchPacketSlack, or more time than kFetchBaseMs plus 1 ms per 10
// bytes announced, from its first query on the wire.
inline constexpr int kMaxScreenHeaders = 4;
inline constexpr int kMaxStalePackets = 16;
inline constexpr int64_t kFetchPacketSlack = 8;
inline constexpr int64_t kFetchBaseMs = 2000;
// A screen record holds at most this many samples per channel (10
// divisions of 250 points); the screen fetch never makes room for more.
inline constexpr int64_t kMaxScreenSamples = 2500;
// After this many reads in a row that ended on a bound (no records in
// between), the communication thread treats the link as lost.
inline constexpr int kBoundedFetchesBeforeLinkLost = 3;
// After the kExportInstallPauseMs pause that lets the data thread install the records of
// an export's full read, the export waits up to this long more, in steps of
// kExportInstallStepMs, for every one of them to be installed; records
// still missing then end the export as failed (the channels would still
// hold those of an earlier read).
inline constexpr int kExportInstallWaitMs = 30000;
inline constexpr int kExportInstallStepMs = 100;
// The status-bar text after a single capture that brought no record.
inline constexpr const char* kSingleCaptureFailedText = "Single capture failed: no waveform received";

// The fields of a full 128-byte packet header. Numbers that are not decimal
// digits where the header holds ASCII digits make the header invalid.
struct PacketHeader {
  int64_t packetSize = 0;
  int64_t target = 0;
  int64_t alreadySent = 0;
  int runState = 0;
  int64_t timePerDivision = 0;  // ps
  std::array<int16_t, 4> zeroOffset{};
  std::array<double, 4> voltsPerDivision{};
  std::array<int16_t, 8> present{};  // CH1-CH4, L1-L4
  double sampleRate = 0.0;
  double decimation = 0.0;
  int64_t centreTime = 0;  // ps
  std::array<int16_t, 9> triggerSnapshot{};
  int16_t format = 0;
  int Channels() const;
};

// Parses the first 128 bytes. False when fewer arrived, the mark is not "#9"
// or a digit field holds something else.
bool ParsePacketHeader(const char* data, size_t length, PacketHeader* out);
// Mark, packet size, target and already sent of a data packet (29 bytes).
bool ParseDataPacketHeader(const char* data, size_t length, int64_t* packetSize, int64_t* target, int64_t* alreadySent);

// --- Waveform text ------------------------------------------------------------

// What the text file shows of one analog channel, copied out of its record.
struct ExportChannel {
  bool on = false;
  bool hasSamples = false;  // false: every value is written as 0.0
  int64_t sampleCount = 0;
  int64_t samplePeriod = 0;   // ps
  double captureScale = 0.0;  // mV/div
  std::vector<int16_t> samples;
};

// The file content: CR LF line ends, C-locale numbers.
std::string FormatWaveformText(const std::vector<ExportChannel>& channels);
// Copies the analog channels' records under the product's mutex.
std::vector<ExportChannel> SnapshotExportChannels(CProduct& product);
// Where the export writes. Open makes a new file for the path, Write adds
// bytes, Commit completes it (only then does the path show the new text),
// Abandon drops what was written. Each step reports failure.
class ExportFile {
 public:
  virtual ~ExportFile() = default;
  virtual bool Open(const std::string& path) = 0;
  virtual bool Write(const std::string& bytes) = 0;
  virtual bool Commit() = 0;
  virtual void Abandon() = 0;
};
// Writes the text through `file`; false when a step failed (the file is
// then abandoned).
bool WriteWaveformText(ExportFile& file, const std::string& path, const std::vector<ExportChannel>& channels);
// Why an export was refused beyond its failure: the target is there but is
// no regular file (a FIFO, a device, a folder; links followed).
enum class ExportFailure { None, NotRegular };
// NotRegular for a path that names something other than a regular file;
// never blocks (nothing is opened).
ExportFailure ExportTargetRefusal(const std::string& path);
// Writes the text to the path: a new file beside it, renamed over it when
// complete, so a failure leaves an existing file untouched. False when it
// cannot be opened, written or completed; a target that is no regular file
// is refused before anything is opened (`why` then NotRegular).
bool WriteWaveformTextFile(const std::string& path, const std::vector<ExportChannel>& channels,
                           ExportFailure* why = nullptr);
// Tells the frame how the export ended ("The Data saved successfully!" or
// "The Data saved failed!" in English; a target that is no regular file adds
// the file layer's sentence for it on a line of its own).
void ReportExport(const CProduct& product, bool saved, ExportFailure why = ExportFailure::None);

}  // namespace brisolt::link
