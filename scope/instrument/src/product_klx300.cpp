/*
 * Builds a variant with four analog and four logic channels, its own channel and trigger types, a
 * wider scale list and four probe factors. Create gives it a VISA device before Init, so Init runs
 * the replaced creation steps. ResetDefaults and RefreshChannelData treat the last four channels
 * as logic and skip them. Loading a document checks every stored record against the channel's own
 * tables before any channel changes.
 */
#include "scope/instrument/product_klx300.h"

#include <common/format/format.h>
#include <common/transport/device.h>
#include <platform/trace/trace.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/channel_klx300.h>
#include <scope/model/core/data_dso.h>
#include <scope/model/core/horizontal.h>

#include "scope/instrument/document_file.h"
#include "scope/instrument/math_calculate.h"

namespace {

// The logic channels, after the base's CH1-CH4 rows.
constexpr CProduct::ChannelRow kLogicRows[] = {
    {4, "L1", 75, 0x0080FF}, {5, "L2", 25, 0x0080FF}, {6, "L3", -25, 0x0080FF}, {7, "L4", -75, 0x0080FF}};

template <class T>
bool Holds(const std::map<int32_t, T>& m, int32_t k) {
  return m.count(k) != 0;
}

}  // namespace

// The device is set before Init. The single-capture state is cleared after Init.
std::unique_ptr<CProductKLX300> CProductKLX300::Create(brisolt::link::LinkClock& clock) {
  auto product = std::make_unique<CProductKLX300>(clock);
  product->SetDevice(std::make_unique<brisolt::link::CDeviceVisaDSO>(brisolt::link::TransportVariant::Scope(), &clock));
  product->Init();
  product->m_nSinglePending.store(SingleCapture::None);
  return product;
}

// Logic rows use indexes 4-7, so they land directly after CH1-CH4 and keep index equal to list
// position.
void CProductKLX300::CreateChannels() {
  // CH1-CH4 are the base's rows, made through this class's AddChannel.
  CProduct::CreateChannels();
  AddChannelRows(kLogicRows);
}

void CProductKLX300::CreateTrigger() {
  SetTrigger(std::make_unique<CTriggerKLX300>());
  AttachTriggerModes();
}

void CProductKLX300::AddChannel(int index, int position, const std::string& name, COLORREF color) {
  auto channel = std::make_unique<CChannelKLX300>();
  channel->Init(index, position);
  channel->SetState(CChannelDSO::kDefaultState);
  RegisterChannel(std::move(channel), name, color);
}

void CProductKLX300::FillScaleList(CChannel* channel) {
  if (channel == nullptr) return;
  for (double mv : {0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0})
    channel->AddVoltScale(mv);
}

void CProductKLX300::FillProbeList(CChannel* channel) {
  if (channel == nullptr) return;
  channel->AddProbe("x 1", 1.0);
  channel->AddProbe("x 10", 10.0);
  channel->AddProbe("x 100", 100.0);
  channel->AddProbe("x 1000", 1000.0);
}

void CProductKLX300::ResetDefaults() {
  // The last four channels are the logic ones. With eight channels, channels 0-3 get these
  // defaults.
  const int analog = GetChannelCount() - 4;
  for (int i = 0; i < analog; ++i) {
    CChannel* c = GetChannel(i);
    c->SetEnabled(1);
    c->SetVoltIndex(9);
    c->SetCoupling(0);
    c->SetProbe(0);
    PlaceTriggerLevels(i);
  }
  if (CHorizontal* h = GetHorizontal()) h->SetTimebaseIndex(15);
  CTrigger* trigger = GetTrigger();
  // Channel and timebase defaults are already applied when this returns early for a trigger with
  // no modes.
  if (trigger == nullptr || trigger->GetModeCount() < 1) return;
  trigger->SetCurrentMode(CTrigger::kEdge);
  // ModeAs gives null when that mode is missing or of another type, and its block is then skipped.
  if (auto* edge = trigger->ModeAs<CTriggerModeEdge>(CTrigger::kEdge)) {
    edge->SetSource(0);
    edge->SetValue(TriggerField::Slope, 0);
    edge->SetScreenLevel(0, 0);
    // The level is derived from the screen level set on the line above, so that value must be in
    // place first.
    edge->UpdateLevelFromScreen(0);
    edge->SetMarkerPosition(0, 0);
  }
  if (auto* pulse = trigger->ModeAs<CTriggerModePulse>(CTrigger::kPulse)) {
    pulse->SetSource(0);
    pulse->SetValue(TriggerField::Polarity, 0);
    pulse->SetValue(TriggerField::Condition, 0);
    trigger->SetPulseWidth(8);
  }
  if (auto* video = trigger->ModeAs<CTriggerModeVideo>(CTrigger::kVideo)) {
    video->SetSource(0);
    video->SetValue(TriggerField::Polarity, 0);
    video->SetScreenLevel(0, 0);
    video->UpdateLevelFromScreen(0);
    video->SetMarkerPosition(0, 0);
  }
}

void CProductKLX300::RefreshChannelData() {
  // Held while views are rebuilt and math recomputed, so drawing never reads a record in the
  // middle of an update.
  std::lock_guard<std::mutex> lock(GetMutex());
  const int analog = GetChannelCount() - 4;
  for (int i = 0; i < analog; ++i) {
    CChannel* c = GetChannel(i);
    if (c->GetEnabled() != 0 && c->GetSampleRecord() != nullptr) c->GetSampleRecord()->UpdateView();
  }
  if (CMathCalculate* math = GetMath(); math && math->IsOn()) math->Calculate(math->GetOperator());
}

void CProductKLX300::Serialize(plat::ArchiveWriter& ar) {
  std::vector<ChannelFileRecord> records;
  // One record is written per channel, logic channels included.
  for (const auto& c : GetChannelList()) records.push_back(document_file::RecordFromChannel(*c));
  document_file::WriteChannelList(ar, records);
}

bool CProductKLX300::Serialize(plat::ArchiveReader& ar, std::string* error) {
  const auto fail = [&](const std::string& message) {
    plat::DebugTrace("Document: " + message + "\n");
    if (error) *error = message;
    return false;
  };
  std::vector<ChannelFileRecord> records;
  // A stream error is reported with the archive's own message. A list that read cleanly but did
  // not parse is reported as damaged.
  if (!document_file::ReadChannelList(ar, &records)) return fail(ar.Ok() ? "the file is damaged" : ar.Error());
  // Every stored setting must name an entry of the channel's own tables.
  for (const ChannelFileRecord& r : records) {
    const CChannel* c = GetChannel(r.index);
    if (c == nullptr) return fail("the file holds a channel this instrument does not have");
    const auto t = c->GetTables();
    if (!Holds(t->voltValues, r.voltIndex) || !Holds(t->probeFactors, r.probe) ||
        !Holds(t->couplingTexts, r.coupling) || !Holds(t->bandwidthTexts, r.bandwidthLimit) ||
        !Holds(t->fineCoarseTexts, r.fineCoarse))
      return fail(FormatCount(r.index + 1).insert(0, "channel ") + " holds a setting out of range");
  }
  // Only now is the model changed: the stored settings go into the product's
  // own channels, which keep their identity, tables, links and marker.
  for (const ChannelFileRecord& r : records) {
    CChannel* c = GetChannel(r.index);
    c->SetEnabled(r.on != 0 ? 1 : 0);
    c->SetProbe(r.probe);
    c->SetVoltIndex(r.voltIndex);
    c->SetCoupling(r.coupling);
    c->SetInvert(r.invert != 0 ? 1 : 0);
    c->SetBandwidthLimit(r.bandwidthLimit);
    c->SetFineCoarse(r.fineCoarse);
    c->SetPenColor(r.penColor);
    c->SetBrushColor(r.brushColor);
    // Only DSO channels carry a state value. Other channel types skip it.
    if (auto* dso = dynamic_cast<CChannelDSO*>(c)) dso->SetState(static_cast<int16_t>(r.state));
    // Position goes last through SetChannelPosition, which also moves that channel's trigger level
    // markers.
    SetChannelPosition(r.index, r.position);
  }
  return true;
}
