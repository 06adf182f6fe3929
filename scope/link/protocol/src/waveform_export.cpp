// The waveform text export: the analog channels' records, copied under the
// product's mutex, written as text with CR LF line ends and C-locale numbers.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scope/channel.h"
#include "scope/data_dso.h"
#include "scope/frame_link.h"
#include "scope/langtable.h"
#include "scope/link/protocol.h"
#include "scope/message_ids.h"
#include "scope/model_trace.h"
#include "scope/numtext.h"
#include "scope/product_klx300.h"

namespace brisolt::link {
namespace {

// Appends one channel's text block. A disabled channel gives only "CHn OFF" and a blank line. An
// enabled one gives a channel line, a size line, the column titles, one row per counted sample
// with the index starting at 1, and a closing blank line. Rows are written for the whole
// sampleCount even when fewer samples were copied.
void AppendChannel(std::string& out, int number, const ExportChannel& c) {
  if (!c.on) {
    out += numtext::Printf("CH%d OFF\r\n\r\n", number);
    return;
  }
  out += numtext::Printf("#CHANNEL:CH%d\r\n", number);
  out += numtext::Printf("#SIZE=%lld\r\n", static_cast<long long>(c.sampleCount));
  out += "Index,Time(s),Volt(V)\r\n";
  // The period is scaled by 1e-12 to give the seconds column, so a period of 1000 makes rows 1e-9
  // s apart; t is summed row by row and is not recomputed from the index.
  const double dt = static_cast<double>(c.samplePeriod) * 1e-12;
  double t = 0.0;
  for (int64_t i = 0; i < c.sampleCount; ++i) {
    double v = 0.0;
    // Rows past the copied samples, or all rows when hasSamples is false, print 0. Example: sample
    // 25 with captureScale 1000 gives 25 * 1000 * 0.04 * 0.001 = 1.0.
    if (c.hasSamples && i < static_cast<int64_t>(c.samples.size()))
      v = static_cast<double>(c.samples[static_cast<size_t>(i)]) * c.captureScale * 0.04 * 0.001;
    out += numtext::Printf("%lld,%e,%e\r\n", static_cast<long long>(i + 1), t, v);
    t += dt;
  }
  out += "\r\n";
}

}  // namespace

// Gives the same text the file writer produces, with channels numbered from 1 in list order, built
// in one string.
std::string FormatWaveformText(const std::vector<ExportChannel>& channels) {
  std::string out;
  for (size_t k = 0; k < channels.size(); ++k) AppendChannel(out, static_cast<int>(k) + 1, channels[k]);
  return out;
}

// The whole copy is taken while the product's mutex is held. A null or disabled channel gives an
// entry marked off. An enabled channel with no record stays on with zero samples. A negative
// sample count is clamped to 0, so assign copies nothing.
std::vector<ExportChannel> SnapshotExportChannels(CProduct& product) {
  std::vector<ExportChannel> out;
  std::lock_guard<std::mutex> lock(product.GetMutex());
  // The last four channels of the list are not exported. With four or fewer channels the count is
  // zero or negative, so the list comes back empty.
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

// Formats and writes one channel block at a time and stops at the first short write. A failing
// fclose also counts as failure. On failure the partly written file stays as it is and the path is
// traced.
bool WriteWaveformTextFile(const std::string& path, const std::vector<ExportChannel>& channels) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    ModelTrace("Export: cannot open " + path);
    return false;
  }
  bool ok = true;
  std::string block;
  for (size_t k = 0; k < channels.size() && ok; ++k) {
    block.clear();
    AppendChannel(block, static_cast<int>(k) + 1, channels[k]);
    ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
  }
  if (std::fclose(f) != 0) ok = false;
  if (!ok) ModelTrace("Export: writing failed for " + path);
  return ok;
}

}  // namespace brisolt::link

// Exports to GetExportPath() and posts ShowMessageText to the frame with wParam 0 (a message box),
// carrying language string 10098 on success or 10099 on failure. The note is dropped when no frame
// link is bound.
void CProductKLX300::SaveWaveformText() {
  const std::string path = GetExportPath();
  const bool ok = brisolt::link::WriteWaveformTextFile(path, brisolt::link::SnapshotExportChannels(*this));
  plat::Message note(static_cast<uint32_t>(scope::ScopeMessageId::ShowMessageText), 0,
                     plat::MakePayload<std::string>(GetLanguageString(ok ? 10098 : 10099)));
  note.window = m_notifyWindow.load();
  if (auto* frame = scope::AppFrameLink()) frame->PostToFrame(std::move(note));
}
