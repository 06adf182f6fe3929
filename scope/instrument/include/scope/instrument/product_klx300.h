// CProductKLX300: the product class the scope application builds: eight
// channels (CH1-CH4, L1-L4), the fourteen trigger modes, the instrument's
// option tables and default setup, and the document file (".spj") that holds
// the channel list. The protocol operations are defined beside it, in this
// folder's protocol and readback sources.
//
// Rules: `CProduct` and `CProductKLX300` (its protocol operations are defined
// in this folder's protocol and readback sources), `CMathCalculate`,
// `CMeasure`, `WaveformSet` and `document_file`.
// What holds:
//   - Quotient scale texts are ratios: 1 reads "1.00".
//   - `CMeasure`: an empty view gives every item "*****"; the block moves up to
//     end above the cursor readout line (`CCursorMeas::ReadoutTop`); the
//     readout re-formats when its source's volts/div changes.
//   - `WaveformSet` is the payload of message 1276: mask + eight owned records.
//   - Records change only under `CProduct::GetMutex()` on the data thread; math
//     and measurement results are locked in their objects.
//   - The `.spj` reader parses into a temporary, checks, then copies settings
//     into the product's own channels by index.
//   - A queued setting leaves the queue only when its line went out on a live
//     link.
//   - A connect sends what is still queued before its setup readback, and ends
//     not connected unless the whole setup was read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "common/transport/link_clock.h"
#include "scope/instrument/product.h"

class CProductKLX300 : public CProduct {
 public:
  static constexpr const char* kChannelClass = "CChannelKLX300";
  static constexpr uint16_t kChannelSchema = 0;
  static constexpr COLORREF kLogicColor = 0x0080FF;

  // The creator: the product on `clock`, the scope's transport on the same
  // clock, Init and single pending 0.
  static std::unique_ptr<CProductKLX300> Create(brisolt::link::LinkClock& clock = brisolt::link::DefaultLinkClock());

  CProductKLX300() = default;
  explicit CProductKLX300(brisolt::link::LinkClock& clock) : CProduct(clock) {}
  ~CProductKLX300() override = default;

  // The document file: the channel list as the class library's object list.
  void Serialize(plat::ArchiveWriter& ar) override;
  // Reads a whole channel list into a temporary first; only a file that is
  // complete and valid is copied into the product's own channels (matched by
  // index), so a failed read changes nothing.
  bool Serialize(plat::ArchiveReader& ar, std::string* error) override;
  void ResetDefaults() override;
  void CreateChannels() override;
  void CreateTrigger() override;
  void AddChannel(int index, int position, const std::string& name, COLORREF color) override;
  void FillScaleList(CChannel* channel) override;
  void FillProbeList(CChannel* channel) override;
  // Recomputes the views of the analog channels that are on (and the math
  // channel when on) under the sample-record mutex.
  void RefreshChannelData() override;

  // --- Protocol operations (communication thread) ---------------------------
  // Defined in the protocol and readback sources beside this class
  // (settings_push.cpp, waveform_transfer.cpp, waveform_export.cpp,
  // setup_readback.cpp).
  // Fetches the screen data (or the full memory when a single capture or an
  // export is pending) and posts the records to the data thread. After an
  // export's full read it writes the file once the data thread installed
  // that read's records (bounded wait, protocol.h); without them the export
  // is reported failed and no file is written.
  void ReadWaveform() override;
  // One command line per queued record, with the follow-up actions. A record
  // whose line a lost link did not take stays queued, with those after it,
  // for the next connect.
  void SendQueuedSettings() override;
  // Writes the captured channels to the export path as text.
  void SaveWaveformText() override;
  // "SETUp:ALL?" into the model, then the generator readback. A reply that
  // did not come in time (nothing, or its rest after the time-out) is asked
  // for again, up to kSetupReadAsks times, unless the link is lost.
  void ReadSetupAll() override;
  bool SetupReplyCame() const override { return m_bSetupReplyCame.load(); }
  // "SETUp:NORMal?"; returns the instrument's run state or 0.
  int ReadSetupNormal() override;
  // ":PRIVate:GET:SYSTem:INFO?" and "DDS:SETUp:ALL?" into the model.
  void ReadDDSSetup() override;

  // System information from the instrument: -1 until reported.
  std::atomic<int16_t> m_nBandwidth{-1};
  std::atomic<int16_t> m_nHD{-1};
  std::atomic<int16_t> m_nHasGenerator{-1};
  std::atomic<int16_t> m_nHasLogicAnalyzer{-1};
  // 1 after a readback that applied the whole setup reply.
  std::atomic<bool> m_bSetupReplyCame{false};

 private:
  // True (with a trace line) when the transport has found the link lost:
  // nothing written now would reach the instrument.
  bool LinkTakesNoMore() const;
};
