/*
 * Builds the generator page: channel, output and waveform lists and frequency, amplitude and
 * offset edits, translated when a language table is given. The constructor caps the channel count
 * it takes from the model, shows the current channel through Load and enables the edits through
 * ApplyEnableRule. List choices post to the comm thread at once, while the edits post through
 * ApplyEdit on Enter or on lost focus. Changing channel posts it, stores it in the model, then
 * reloads the page.
 */
#include "scope/ui/panel_dds.h"

#include <cmath>
#include <string>

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

#include <common/format/format.h>
#include <common/format/numtext.h>
#include <common/lang/langtable.h>
#include <platform/thread/message.h>
#include <scope/messages/frame_link.h>

#include "common/appui/qt_lang.h"
#include "scope/ui/model_access.h"
#include "scope/ui/my_edit.h"

namespace scope::ui {
namespace {

enum Which { kFrequency, kAmplitude, kOffset };

// Positions in kWaveformTexts ("Noise", "DC") that ApplyEnableRule tests the selected waveform
// index against.
constexpr int kNoise = 4;
constexpr int kDC = 5;

QLabel* MakeLabel(QWidget* parent, int id, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  if (id != 0) appui::SetControlId(l, id);
  return l;
}

void SetupEdit(CMyEdit* edit, int unit) {
  edit->decimal = 1;
  edit->unit = unit;
  edit->SetFormat(MyEditRules::kDigits, "");
}

}  // namespace

// A text's position is the waveform index: the list index posted with SetDDSFunction and the value
// Load matches against DDSWaveform.
const char* const CDlgDDS::kWaveformTexts[CDlgDDS::kWaveformCount] = {"Sine", "Square", "Ramp", "Exp",  "Noise",
                                                                      "DC",   "Arb1",   "Arb2", "Arb3", "Arb4"};

CDlgDDS::CDlgDDS(IScopeModel* model, const CLanguageTable* table, QWidget* parent) : QWidget(parent), model_(model) {
  auto* grid = new QGridLayout(this);
  channel_ = new QComboBox(this);
  appui::SetControlId(channel_, 1081);
  output_ = new QComboBox(this);
  appui::SetControlId(output_, 1093);
  waveform_ = new QComboBox(this);
  appui::SetControlId(waveform_, 1088);
  frequency_ = new CMyEdit(this);
  appui::SetControlId(frequency_, 1090);
  amplitude_ = new CMyEdit(this);
  appui::SetControlId(amplitude_, 1091);
  offset_ = new CMyEdit(this);
  appui::SetControlId(offset_, 1094);
  grid->addWidget(MakeLabel(this, 0, "CH"), 0, 0);
  grid->addWidget(channel_, 0, 1);
  grid->addWidget(MakeLabel(this, 1092, "Output"), 1, 0);
  grid->addWidget(output_, 1, 1);
  grid->addWidget(MakeLabel(this, 1080, "Waveform"), 2, 0);
  grid->addWidget(waveform_, 2, 1);
  grid->addWidget(MakeLabel(this, 1089, "Frequency"), 3, 0);
  grid->addWidget(frequency_, 3, 1);
  grid->addWidget(MakeLabel(this, 1086, "Amplitude"), 4, 0);
  grid->addWidget(amplitude_, 4, 1);
  grid->addWidget(MakeLabel(this, 1095, "Offset"), 5, 0);
  grid->addWidget(offset_, 5, 1);
  setFont(QFont(QStringLiteral("Arial")));

  if (table != nullptr) {
    appui::QtDialogAdapter adapter(this);
    table->TranslateDialog(adapter);
  }

  // The lists address only the channels the model holds, whatever the
  // instrument reported.
  const int reported = model_ != nullptr ? model_->DDSChannelCount() : 0;
  channels_ = reported > kMaxChannels ? kMaxChannels : reported;
  // With no channels, including when there is no model, the constructor stops here: the lists stay
  // empty, no signal is connected, and the later uses of model_ are never reached.
  if (channels_ <= 0) {
    channels_ = 0;
    return;
  }
  // Items "CH1" to "CHn"; item i is channel index i, which OnChannel posts and stores.
  for (int i = 1; i <= channels_; ++i) channel_->addItem(appui::ToQ(numtext::Printf("CH%d", i)));
  // Item 0 is off and item 1 is on, matching Load, which selects 1 for any nonzero DDSOutput; with
  // a table, its texts 10001 and 10000 replace the defaults.
  output_->addItem(table ? appui::ToQ(table->GetText(10001)) : QStringLiteral("OFF"));
  output_->addItem(table ? appui::ToQ(table->GetText(10000)) : QStringLiteral("ON"));
  SetupEdit(frequency_, MyEditRules::kHertz);
  SetupEdit(amplitude_, MyEditRules::kVolts);
  SetupEdit(offset_, MyEditRules::kVolts);
  for (const char* text : kWaveformTexts) waveform_->addItem(QString::fromUtf8(text));

  // The current channel's values are shown first, then the edits are enabled for that channel's
  // waveform.
  Load(model_->DDSCurrentChannel());
  ApplyEnableRule(model_->DDSWaveform(model_->DDSCurrentChannel()));

  connect(channel_, &QComboBox::activated, this, [this](int index) { OnChannel(index); });
  connect(output_, &QComboBox::activated, this,
          [](int index) { PostToCommThread(ScopeMessageId::SetDDSOutput, static_cast<std::uint64_t>(index), 0); });
  // The enable rule follows the choice before the message leaves: choosing DC (5) disables
  // frequency and amplitude at once.
  connect(waveform_, &QComboBox::activated, this, [this](int index) {
    ApplyEnableRule(index);
    PostToCommThread(ScopeMessageId::SetDDSFunction, static_cast<std::uint64_t>(index), 0);
  });
  // Each edit applies both on Enter and when focus leaves it; ApplyEdit decides whether anything
  // is posted.
  connect(frequency_, &QLineEdit::returnPressed, this, &CDlgDDS::ApplyFrequency);
  connect(frequency_, &CMyEdit::focusLost, this, &CDlgDDS::ApplyFrequency);
  connect(amplitude_, &QLineEdit::returnPressed, this, &CDlgDDS::ApplyAmplitude);
  connect(amplitude_, &CMyEdit::focusLost, this, &CDlgDDS::ApplyAmplitude);
  connect(offset_, &QLineEdit::returnPressed, this, &CDlgDDS::ApplyOffset);
  connect(offset_, &CMyEdit::focusLost, this, &CDlgDDS::ApplyOffset);
}

void CDlgDDS::Load(int channel) {
  // A current channel outside the list selects nothing; the edits then show
  // what the model gives for it (its start values when it holds none).
  channel_->setCurrentIndex(channel >= 0 && channel < channels_ ? channel : -1);
  output_->setCurrentIndex(model_->DDSOutput(channel) != 0 ? 1 : 0);
  frequency_->SetText(FormatFrequency(model_->DDSFrequency(channel)));
  // Amplitude and offset reach FormatVoltage multiplied by 1000: a model value of 0.5 is formatted
  // from 500.
  amplitude_->SetText(FormatVoltage(model_->DDSAmplitude(channel) * 1000.0));
  offset_->SetText(FormatVoltage(model_->DDSOffset(channel) * 1000.0));
  const int waveform = model_->DDSWaveform(channel);
  waveform_->setCurrentIndex(waveform >= 0 && waveform < kWaveformCount ? waveform : -1);
}

// Noise disables only frequency, DC disables frequency and amplitude, and any other index, -1
// included, enables all three; offset is always enabled.
void CDlgDDS::ApplyEnableRule(int waveform) {
  frequency_->setEnabled(waveform != kNoise && waveform != kDC);
  amplitude_->setEnabled(waveform != kDC);
  offset_->setEnabled(true);
}

void CDlgDDS::OnChannel(int index) {
  // Indexes outside the list, such as -1, are ignored.
  if (index < 0 || index >= channels_) return;
  PostToCommThread(ScopeMessageId::SetDDSChannel, static_cast<std::uint64_t>(index), 0);
  // The model is updated before Load so that ApplyEdit, which reads the model's current channel,
  // then works on the chosen channel.
  model_->SetDDSCurrentChannel(index);
  Load(index);
  // The edits follow the new channel's waveform, as at the start.
  ApplyEnableRule(model_->DDSWaveform(index));
}

void CDlgDDS::ApplyFrequency() { ApplyEdit(frequency_, kFrequency); }
void CDlgDDS::ApplyAmplitude() { ApplyEdit(amplitude_, kAmplitude); }
void CDlgDDS::ApplyOffset() { ApplyEdit(offset_, kOffset); }

void CDlgDDS::ApplyEdit(CMyEdit* edit, int which) {
  if (channels_ <= 0) return;
  const int c = model_->DDSCurrentChannel();
  const double stored = which == kFrequency   ? model_->DDSFrequency(c)
                        : which == kAmplitude ? model_->DDSAmplitude(c)
                                              : model_->DDSOffset(c);
  const ScopeMessageId id = which == kFrequency   ? ScopeMessageId::SetDDSFrequency
                            : which == kAmplitude ? ScopeMessageId::SetDDSAmplitude
                                                  : ScopeMessageId::SetDDSOffset;
  // What the user typed, as typed; a visit posts nothing.
  ApplyTypedEntry<double>(
      *edit, stored,
      [edit, which](double value) -> std::optional<double> {
        // A negative entry is rewritten in the edit and sent as zero: -2.5 in the amplitude edit
        // shows "0.0 V" and posts 0.0.
        if (value < 0.0) {
          edit->SetText(which == kFrequency ? "0.0 Hz" : "0.0 V");
          return 0.0;
        }
        return value;
      },
      [id](double value) { PostToCommThread(id, 0, plat::MakePayload<double>(value)); });
}

void CDlgDDS::keyPressEvent(QKeyEvent* e) {
  // Enter never closes the pop-up; in an edit it has been applied already.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace scope::ui
