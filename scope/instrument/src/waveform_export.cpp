// The waveform text export: the analog channels' records, copied under the
// product's mutex, written as text with CR LF line ends and C-locale numbers.
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/format/numtext.h"
#include "common/lang/added_texts.h"
#include "common/lang/langtable.h"
#include "platform/file/regular_file.h"
#include "platform/file/replacing_file.h"
#include "platform/trace/trace.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/frame_link.h"
#include "scope/messages/message_ids.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/data_dso.h"

namespace brisolt::link {
namespace {

// A block is handed to the file in pieces of about this size, so that a deep
// record (16M samples make some 500 MB of text) is never held whole.
constexpr size_t kPieceBytes = size_t{1} << 20;

// Appends the channel's block to `out`. With `piece`, `out` is handed to it
// (and cleared) each time it passes kPieceBytes; false from it stops.
bool AppendChannel(std::string& out, int number, const ExportChannel& c,
                   const std::function<bool(const std::string&)>& piece = {}) {
  if (!c.on) {
    out += numtext::Printf("CH%d OFF\r\n\r\n", number);
    return true;
  }
  out += numtext::Printf("#CHANNEL:CH%d\r\n", number);
  out += numtext::Printf("#SIZE=%lld\r\n", static_cast<long long>(c.sampleCount));
  out += "Index,Time(s),Volt(V)\r\n";
  const double dt = static_cast<double>(c.samplePeriod) * 1e-12;
  double t = 0.0;
  for (int64_t i = 0; i < c.sampleCount; ++i) {
    double v = 0.0;
    if (c.hasSamples && i < static_cast<int64_t>(c.samples.size()))
      v = static_cast<double>(c.samples[static_cast<size_t>(i)]) * c.captureScale * 0.04 * 0.001;
    out += numtext::Printf("%lld,%e,%e\r\n", static_cast<long long>(i + 1), t, v);
    t += dt;
    if (piece && out.size() >= kPieceBytes) {
      if (!piece(out)) return false;
      out.clear();
    }
  }
  out += "\r\n";
  return true;
}

}  // namespace

std::string FormatWaveformText(const std::vector<ExportChannel>& channels) {
  std::string out;
  for (size_t k = 0; k < channels.size(); ++k) AppendChannel(out, static_cast<int>(k) + 1, channels[k]);
  return out;
}

std::vector<ExportChannel> SnapshotExportChannels(CProduct& product) {
  std::vector<ExportChannel> out;
  std::lock_guard<std::mutex> lock(product.GetMutex());
  const int analog = std::min(product.GetChannelCount() - 4, CProduct::kAnalogChannels);
  for (int k = 0; k < analog; ++k) {
    ExportChannel e;
    CChannel* c = product.GetChannel(k);
    e.on = c && c->GetEnabled() != 0;
    if (e.on) {
      if (const CDataDSO* r = c->GetSampleRecord()) {
        e.sampleCount = std::max<int64_t>(r->GetSampleCount(), 0);
        e.samplePeriod = r->GetSamplePeriod();
        e.captureScale = r->GetCaptureScale();
        if (const int16_t* s = r->GetSamples()) {
          e.hasSamples = true;
          e.samples.assign(s, s + e.sampleCount);
        }
      }
    }
    out.push_back(std::move(e));
  }
  return out;
}

namespace {

// The real file: the file layer's replacing writer. A target that is there
// but is no regular file (after following links: a FIFO, a device, a
// folder, a socket) is refused before anything is opened, since opening a
// FIFO nobody reads waits without end; otherwise the text goes to a new file
// beside the target, renamed over it once complete, so a failed export
// leaves an older file as it was.
class TextFile final : public ExportFile {
 public:
  bool Open(const std::string& path) override { return !path.empty() && file_.Open(path); }
  bool NotRegular() const { return file_.Error() == plat::FileError::NotRegular; }
  bool Write(const std::string& bytes) override { return file_.Write(bytes); }
  bool Commit() override { return file_.Commit(); }
  void Abandon() override { file_.Abandon(); }

 private:
  plat::ReplacingFile file_;
};

}  // namespace

bool WriteWaveformText(ExportFile& file, const std::string& path, const std::vector<ExportChannel>& channels) {
  if (!file.Open(path)) {
    plat::DebugTrace("Export: cannot open " + path);
    return false;
  }
  std::string block;
  const auto write = [&file](const std::string& bytes) { return file.Write(bytes); };
  for (size_t k = 0; k < channels.size(); ++k) {
    block.clear();
    if (!AppendChannel(block, static_cast<int>(k) + 1, channels[k], write) || !file.Write(block)) {
      plat::DebugTrace("Export: writing failed for " + path);
      file.Abandon();
      return false;
    }
  }
  if (!file.Commit()) {
    plat::DebugTrace("Export: the file could not be completed: " + path);
    file.Abandon();
    return false;
  }
  return true;
}

ExportFailure ExportTargetRefusal(const std::string& path) {
  // Anything else (a missing file, one not allowed) is the open's to tell.
  return plat::NamesNonRegularFile(path) ? ExportFailure::NotRegular : ExportFailure::None;
}

bool WriteWaveformTextFile(const std::string& path, const std::vector<ExportChannel>& channels, ExportFailure* why) {
  TextFile file;
  const bool written = WriteWaveformText(file, path, channels);
  if (why) *why = !written && file.NotRegular() ? ExportFailure::NotRegular : ExportFailure::None;
  return written;
}

void ReportExport(const CProduct& product, bool saved, ExportFailure why) {
  std::string text = GetLanguageString(saved ? 10098 : 10099);
  if (!saved && why == ExportFailure::NotRegular) text += "\n" + FileErrorLanguageText(plat::FileError::NotRegular);
  plat::Message note(static_cast<uint32_t>(scope::ScopeMessageId::ShowMessageText), 0,
                     plat::MakePayload<std::string>(std::move(text)));
  note.window = product.m_notifyWindow.load();
  if (auto* frame = scope::AppFrameLink()) frame->PostToFrame(std::move(note));
}

}  // namespace brisolt::link

void CProductKLX300::SaveWaveformText() {
  const std::string path = GetExportPath();
  brisolt::link::ExportFailure why = brisolt::link::ExportFailure::None;
  const bool saved = brisolt::link::WriteWaveformTextFile(path, brisolt::link::SnapshotExportChannels(*this), &why);
  brisolt::link::ReportExport(*this, saved, why);
}
