#include "scope/ui/trigger_sheet.h"

#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <platform/message.h>
#include <scope/format.h>
#include <scope/frame_link.h>
#include <scope/langtable.h>
#include <scope/model_trace.h>
#include <scope/numtext.h>

#include "scope/ui/my_edit.h"
#include "scope/ui/qt_lang.h"

namespace scope::ui {
namespace {

using F = TriggerField;
using M = ScopeMessageId;

enum Mode { kEdge, kPulse, kVideo, kSlope, kOvertime, kWindow, kPattern, kInterval, kUnderAmp, kUART, kLIN, kCAN, kSPI, kIIC };

constexpr int kLabelIds[] = {1008, 1010, 1012, 1014, 1018, 1021, 1023, 1025};
constexpr int kListIds[] = {1009, 1011, 1013, 1015, 1020, 1024, 1027};

const char* const kBuiltinCaptions[] = {"Edge",     "Pulse Width", "Video", "Slope", "Overtime",
                                        "Window",   "Pattern",     "Interval", "Under Amp", "UART",
                                        "LIN",      "CAN",         "SPI",   "IIC"};

// Scaled nanoseconds, truncated; a product that lies within rounding error
// of a whole number is that number, so "90 ns" is 90 and never 89.
std::int64_t TruncateNs(double ns) {
  const double nearest = std::nearbyint(ns);
  if (std::fabs(ns - nearest) <= 1e-6 + 4e-16 * std::fabs(ns)) return numtext::SaturateToInt64(nearest);
  return numtext::SaturateToInt64(ns);
}

// The C library's string-to-long on user text, saturated to int.
long ReadLeadingInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > 0x7FFFFFFFLL) v = 0x80000000LL;  // saturates below
  }
  if (negative) v = -v;
  if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
  if (v < -0x7FFFFFFFLL - 1) v = -0x7FFFFFFFLL - 1;
  return static_cast<long>(v);
}

std::optional<ScopeMessageId> TimeMessage(int mode) {
  switch (mode) {
    case kPulse: return M::SetTrigPulseWidth;
    case kSlope: return M::SetTrigSlopeTime;
    case kOvertime: return M::SetTrigOvertimeTime;
    case kInterval: return M::SetTrigIntervalTime;
    case kUnderAmp: return M::SetTrigUnderAmplitudeTime;
    case kSPI: return M::SetTrigSPIOvertime;
    default: return std::nullopt;
  }
}

}  // namespace

// ---------------------------------------------------------------- time texts

std::optional<std::int64_t> ParseTriggerTimeText(const std::string& text, double nudge) {
  const std::size_t blank = text.find(' ');
  if (text.empty() || blank == std::string::npos || blank == 0) return std::nullopt;
  double number = 0.0;
  numtext::ParseDoublePrefix(std::string_view(text).substr(0, blank), &number);
  const std::string prefix = blank + 1 < text.size() ? text.substr(blank + 1, 1) : std::string();
  return TruncateNs(SIPrefixFactor(prefix) * (number + nudge) * 1e9);
}

std::optional<std::int64_t> TriggerTimeStepDown(std::int64_t v) {
  if (v < 9 || v > CPageTriggerMode::kTimeMax) return std::nullopt;
  std::int64_t b = 1;
  while (v > b * 10) b *= 10;
  return v % b != 0 ? v - v % b : v - b;
}

std::optional<std::int64_t> TriggerTimeStepUp(std::int64_t v) {
  if (v >= CPageTriggerMode::kTimeMax || v < 8) return std::nullopt;
  std::int64_t b = 1;
  while (b * 10 <= v) b *= 10;
  return v - v % b + b;
}

// ---------------------------------------------------------------- up-down

CTriggerUpDown::CTriggerUpDown(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setFocusPolicy(Qt::NoFocus);  // the edit keeps the focus while stepping
    b->setAutoRepeat(true);
    b->setFixedSize(16, 11);
    layout->addWidget(b);
  }
  connect(up_, &QToolButton::clicked, this, [this] { emit deltaPos(-1); });
  connect(down_, &QToolButton::clicked, this, [this] { emit deltaPos(1); });
}

void CTriggerUpDown::SetBuddy(QWidget* buddy) {
  if (buddy_ != nullptr) buddy_->removeEventFilter(this);
  buddy_ = buddy;
  if (buddy_ != nullptr) buddy_->installEventFilter(this);
}

bool CTriggerUpDown::eventFilter(QObject* watched, QEvent* e) {
  if (watched == buddy_ && e->type() == QEvent::KeyPress && isVisible()) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      emit deltaPos(key == Qt::Key_Up ? -1 : 1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- page

CPageTriggerMode::CPageTriggerMode(int mode, CTriggerPropSheet* sheet) : mode_(mode), sheet_(sheet) {
  const CLanguageTable* table = sheet_ != nullptr ? sheet_->Table() : nullptr;
  if (mode_ >= 0 && mode_ < CTriggerPropSheet::kPageCount)
    caption_ = table != nullptr ? ToQ(table->GetText(10032 + mode_)) : QString::fromUtf8(kBuiltinCaptions[mode_]);
  else
    caption_ = QStringLiteral("Default");

  static const struct {
    int id;
    const char* text;
  } kLabels[] = {{1008, "Source"}, {1010, "Slope"},     {1012, "Condition"}, {1014, "Pulse Width"},
                 {1018, "Sync"},   {1021, "Data Bits"}, {1023, "Data"},      {1025, "Logic"}};
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(16, 12, 16, 12);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(14);
  auto place_label = [&](int id, int row, int col) {
    for (const auto& l : kLabels) {
      if (l.id != id) continue;
      auto* w = new QLabel(QString::fromUtf8(l.text), this);
      SetControlId(w, id);
      controls_[id] = w;
      grid->addWidget(w, row, col);
    }
  };
  auto place = [&](QWidget* w, int id, int row, int col) {
    SetControlId(w, id);
    controls_[id] = w;
    w->setMinimumWidth(120);
    grid->addWidget(w, row, col);
  };
  auto list = [this] { return new QComboBox(this); };

  place_label(1008, 0, 0);
  place(list(), 1009, 0, 1);
  place_label(1010, 0, 2);
  place(list(), 1011, 0, 3);
  place_label(1012, 1, 0);
  place(list(), 1013, 1, 1);
  place_label(1014, 1, 2);
  {
    auto* cell = new QWidget(this);
    auto* h = new QHBoxLayout(cell);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    time_edit_ = new CMyEdit(cell);
    SetControlId(time_edit_, 1016);
    controls_[1016] = time_edit_;
    up_down_ = new CTriggerUpDown(cell);
    SetControlId(up_down_, 1017);
    controls_[1017] = up_down_;
    h->addWidget(time_edit_, 1);
    h->addWidget(up_down_, 0, Qt::AlignRight);
    cell->setMinimumWidth(120);
    grid->addWidget(cell, 1, 3);
    auto* baud = new QComboBox(this);
    baud->setEditable(true);
    place(baud, 1019, 1, 3);
  }
  place_label(1018, 2, 0);
  place(list(), 1015, 2, 1);
  place_label(1021, 2, 2);
  place(list(), 1020, 2, 3);
  place(new QLineEdit(this), 1026, 2, 3);
  place_label(1023, 3, 0);
  place(new QLineEdit(this), 1022, 3, 1);
  place(list(), 1027, 3, 1);
  place_label(1025, 3, 2);
  place(list(), 1024, 3, 3);
  grid->setRowStretch(4, 1);

  for (int id : kListIds) {
    if (id == 1027) continue;  // never shown, no handler
    connect(Combo(id), &QComboBox::activated, this, [this, id] { OnSelChange(id); });
  }
  connect(time_edit_, &CMyEdit::focusLost, this, [this] { ApplyTimeEdit(); });
  connect(up_down_, &CTriggerUpDown::deltaPos, this, [this](int delta) { OnDeltaPos(delta); });
}

IScopeModel* CPageTriggerMode::Model() const { return sheet_ != nullptr ? sheet_->Model() : nullptr; }

QWidget* CPageTriggerMode::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}
QComboBox* CPageTriggerMode::Combo(int id) const { return qobject_cast<QComboBox*>(Control(id)); }
QLabel* CPageTriggerMode::Label(int id) const { return qobject_cast<QLabel*>(Control(id)); }
QLineEdit* CPageTriggerMode::HexEdit(int id) const {
  return id == 1022 || id == 1026 ? qobject_cast<QLineEdit*>(Control(id)) : nullptr;
}

QString CPageTriggerMode::Lang(int key, const char* builtin) const {
  const CLanguageTable* table = sheet_ != nullptr ? sheet_->Table() : nullptr;
  return table != nullptr ? ToQ(table->GetText(key)) : QString::fromUtf8(builtin);
}

void CPageTriggerMode::SetLabel(int id, int key, const char* builtin) { SetLabelText(id, Lang(key, builtin)); }

void CPageTriggerMode::SetLabelText(int id, const QString& text) {
  if (QLabel* l = Label(id)) l->setText(text);
}

void CPageTriggerMode::Show(std::initializer_list<int> ids) {
  for (auto& [id, w] : controls_) w->setVisible(false);
  time_edit_->parentWidget()->setVisible(false);
  for (int id : ids) {
    if (QWidget* w = Control(id)) w->setVisible(true);
    if (id == 1016) time_edit_->parentWidget()->setVisible(true);
  }
}

void CPageTriggerMode::Fill(int id, const std::vector<QString>& texts, std::int64_t selected) {
  QComboBox* c = Combo(id);
  if (c == nullptr) return;
  c->clear();
  for (const QString& t : texts) c->addItem(t);
  c->setCurrentIndex(selected >= 0 && selected < c->count() ? static_cast<int>(selected) : -1);
}

void CPageTriggerMode::FillChannels(int id, std::int64_t selected) {
  IScopeModel* m = Model();
  std::vector<QString> names;
  for (int ch = 0; m != nullptr && ch < m->AnalogChannelCount(); ++ch) names.push_back(ToQ(m->ChannelName(ch)));
  Fill(id, names, selected);
}

void CPageTriggerMode::Bind(int id, ScopeMessageId msg, TriggerField field) { bindings_[id] = Binding{msg, field}; }

void CPageTriggerMode::Post(ScopeMessageId id, std::uint64_t w, std::int64_t l) const {
  if (Model() == nullptr) return;
  PostToCommThread(id, w, l);
}

void CPageTriggerMode::PostTime(std::int64_t ns) const {
  const auto msg = TimeMessage(mode_);
  if (!msg || Model() == nullptr) return;
  PostToCommThread(*msg, 0, plat::MakePayload<std::int64_t>(ns));
}

bool CPageTriggerMode::IsTimeMode() const { return TimeMessage(mode_).has_value(); }

void CPageTriggerMode::Start() {
  if (started_) return;
  started_ = true;
  if (sheet_ != nullptr && sheet_->Table() != nullptr) {
    QtDialogAdapter adapter(this);
    sheet_->Table()->TranslateDialog(adapter);
  }
  for (int id : {1009, 1011, 1013}) Combo(id)->clear();
  up_down_->SetBuddy(time_edit_);
  time_edit_->SetText("");
  // The byte-wide hexadecimal entries: "0x" and two hex digits, '0' filled.
  for (int id : {1022, 1026}) {
    QLineEdit* hex = HexEdit(id);
    hex->setInputMask(QStringLiteral("\\0\\xHH;0"));
    hex->setText(QStringLiteral("0x00"));
  }
  StartMode();
}

void CPageTriggerMode::StartMode() {
  IScopeModel* m = Model();
  auto value = [m, this](F f, int index = 0) -> std::int64_t { return m ? m->TriggerValue(mode_, f, index) : -1; };
  const std::vector<QString> pos_neg = {Lang(10052, "Positive"), Lang(10053, "Negative")};
  const std::vector<QString> conditions = {QStringLiteral("=="), QStringLiteral("<>"), QStringLiteral(">"),
                                           QStringLiteral("<")};
  auto time_edit = [&](int decimal, int unit, const char* start) {
    time_edit_->decimal = decimal;
    time_edit_->unit = unit;
    time_edit_->SetFormat(MyEditRules::kDigits, "");
    time_edit_->SetText(start);
  };
  auto show_time = [&] {
    if (m != nullptr) time_edit_->SetText(FormatTimeNs(value(F::Time)));
  };

  switch (mode_) {
    case kEdge: {
      Show({1008, 1009, 1010, 1011});
      SetLabel(1008, 1008, "Source");
      SetLabel(1010, 10016, "Slope");
      if (m == nullptr) break;
      const std::int64_t source = value(F::Source);
      FillChannels(1009, source == 4 ? -1 : source);  // the external input is not offered
      Fill(1011, {Lang(10049, "Rise"), Lang(10050, "Fall"), Lang(10051, "Either")}, value(F::Slope));
      Bind(1009, M::SetTrigEdgeSource, F::Source);
      Bind(1011, M::SetTrigEdgeSlope, F::Slope);
      break;
    }
    case kPulse:
      Show({1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1017});
      SetLabel(1008, 1008, "Source");
      SetLabel(1010, 10012, "Polarity");
      SetLabel(1012, 1012, "Condition");
      SetLabel(1014, 1014, "Pulse Width");
      time_edit(1, MyEditRules::kSeconds, "8 ns");
      if (m == nullptr) break;
      FillChannels(1009, value(F::Source));
      Fill(1011, pos_neg, value(F::Polarity));
      Fill(1013, conditions, value(F::Condition));
      show_time();
      Bind(1009, M::SetTrigPulseSource, F::Source);
      Bind(1011, M::SetTrigPulsePolarity, F::Polarity);
      Bind(1013, M::SetTrigPulseCondition, F::Condition);
      break;
    case kVideo:
      Show({1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1017, 1018, 1015});
      SetLabel(1008, 1008, "Source");
      SetLabel(1010, 10012, "Polarity");
      SetLabel(1012, 10013, "Standard");
      SetLabel(1014, 10014, "Line Number");
      SetLabel(1018, 10015, "Sync");
      time_edit(0, MyEditRules::kNone, "1");
      if (m == nullptr) break;
      FillChannels(1009, value(F::Source));
      Fill(1011, pos_neg, value(F::Polarity));
      Fill(1013, {QStringLiteral("NTSC"), QStringLiteral("PAL/SECAM")}, value(F::Standard));
      Fill(1015,
           {Lang(10054, "ScanLine"), Lang(10055, "LineNum"), Lang(10056, "OddField"), Lang(10057, "EvenField"),
            Lang(10058, "AllFields")},
           value(F::Sync));
      time_edit_->SetText(numtext::Printf("%ld", static_cast<long>(value(F::LineNumber))));
      Bind(1009, M::SetTrigVideoSource, F::Source);
      Bind(1011, M::SetTrigVideoPolarity, F::Polarity);
      Bind(1013, M::SetTrigVideoStandard, F::Standard);
      Bind(1015, M::SetTrigVideoSync, F::Sync);
      break;
    case kSlope:
      Show({1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1017});
      SetLabel(1008, 1008, "Source");
      SetLabel(1010, 10016, "Slope");
      SetLabel(1012, 1012, "Condition");
      SetLabel(1014, 32786, "Time");
      time_edit(1, MyEditRules::kSeconds, "8 ns");
      if (m == nullptr) break;
      FillChannels(1009, value(F::Source));
      Fill(1011, pos_neg, value(F::Polarity));
      Fill(1013, conditions, value(F::Condition));
      show_time();
      Bind(1009, M::SetTrigSlopeSource, F::Source);
      Bind(1011, M::SetTrigSlopePolarity, F::Polarity);
      Bind(1013, M::SetTrigSlopeCondition, F::Condition);
      break;
    case kOvertime:
      Show({1008, 1009, 1010, 1011, 1014, 1016, 1017});
      SetLabel(1008, 1008, "Source");
      SetLabel(1010, 10012, "Polarity");
      SetLabel(1014, 32786, "Time");
      if (m == nullptr) break;
      FillChannels(1009, value(F::Source));
      Fill(1011, pos_neg, value(F::Polarity));
      show_time();
      Bind(1009, M::SetTrigOvertimeSource, F::Source);
      Bind(1011, M::SetTrigOvertimePolarity, F::Polarity);
      break;
    case kWindow:
      Show({1008, 1009});
      SetLabel(1008, 1008, "Source");
      if (m == nullptr) break;
      FillChannels(1009, value(F::Source));
      Bind(1009, M::SetTrigWindowSource, F::Source);
      break;
    case kPattern: {
      Show({1008, 1009, 1010, 1011, 1018, 1015});
      SetLabel(1008, 10017, "Pattern CH");
      SetLabel(1010, 10018, "Pattern");
      SetLabel(1018, 10019, "CH Level");
      SetLabel(1012, 1025, "Logic");  // stays hidden with its list
      if (m == nullptr) break;
      std::vector<QString> entries;
      for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) entries.push_back(ToQ(numtext::Printf("%d.%d", i, j)));
      Fill(1009, entries, pattern_slot_);
      Fill(1011, {QStringLiteral("H"), QStringLiteral("L"), QStringLiteral("X")}, value(F::Code, 0));
      Fill(1013, {Lang(10059, "And"), Lang(10060, "Or")}, value(F::Logic));
      FillChannels(1015, value(F::Source));
      Bind(1013, M::SetTrigPatternLogic, F::Logic);
      Bind(1015, M::SetTrigPatternLevelSrc, F::Source);
      break;
    }
    case kInterval:
      Show({1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1017});
      SetLabel(1008, 1008, "Source");
      SetLabel(1010, 10016, "Slope");
      SetLabel(1012, 1012, "Condition");
      SetLabel(1014, 32786, "Time");
      if (m == nullptr) break;
      FillChannels(1009, value(F::Source));
      Fill(1011, {Lang(10061, "Rising"), Lang(10062, "Falling")}, value(F::Slope));
      Fill(1013, conditions, value(F::Condition));
      show_time();
      Bind(1009, M::SetTrigIntervalSource, F::Source);
      Bind(1011, M::SetTrigIntervalSlope, F::Slope);
      Bind(1013, M::SetTrigIntervalCondition, F::Condition);
      break;
    case kUnderAmp:
      Show({1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1017});
      SetLabel(1008, 1008, "Source");
      SetLabel(1010, 10012, "Polarity");
      SetLabel(1012, 1012, "Condition");
      SetLabel(1014, 10020, "Width");
      if (m == nullptr) break;
      FillChannels(1009, value(F::Source));
      Fill(1011, pos_neg, value(F::Polarity));
      Fill(1013, conditions, value(F::Condition));
      show_time();
      Bind(1009, M::SetTrigUnderAmplitudeSource, F::Source);
      Bind(1011, M::SetTrigUnderAmplitudePolarity, F::Polarity);
      Bind(1013, M::SetTrigUnderAmplitudeCondition, F::Condition);
      break;
    default:
      // The serial-bus modes' controls are not built yet.
      Show({});
      break;
  }
}

void CPageTriggerMode::OnSetActive() {
  Start();
  IScopeModel* m = Model();
  if (m != nullptr && mode_ != m->TriggerMode()) Post(M::SetTrigMode, static_cast<std::uint64_t>(mode_), 0);
}

void CPageTriggerMode::OnSelChange(int id) {
  IScopeModel* m = Model();
  QComboBox* c = Combo(id);
  if (m == nullptr || c == nullptr) return;
  const int sel = c->currentIndex();
  if (mode_ == kPattern && id == 1009) {
    // Another slot to edit: its pattern starts as "X"; nothing is posted.
    pattern_slot_ = sel;
    if (QComboBox* pattern = Combo(1011)) {
      pattern->setCurrentIndex(2);
      pattern->update();
    }
    return;
  }
  if (mode_ == kPattern && id == 1011) {
    // Always posted; the model keeps codes for its four channels only and
    // refuses any other slot.
    Post(M::SetTrigPatternPattern, static_cast<std::uint64_t>(pattern_slot_), sel);
    return;
  }
  const auto it = bindings_.find(id);
  if (it == bindings_.end() || sel < 0) return;
  if (m->TriggerValue(mode_, it->second.field) == sel) return;
  Post(it->second.msg, static_cast<std::uint64_t>(sel), 0);
  if (mode_ == kEdge && id == 1009 && sheet_ != nullptr) sheet_->EdgeSourceChosen(sel);
}

std::int64_t CPageTriggerMode::VideoTopLine() const {
  IScopeModel* m = Model();
  const std::int64_t standard = m != nullptr ? m->TriggerValue(kVideo, F::Standard) : -1;
  return standard != 0 ? 626 : 525;  // PAL/SECAM (or no Video mode), NTSC
}

void CPageTriggerMode::ApplyTimeEdit() {
  IScopeModel* m = Model();
  if (m == nullptr) return;
  const std::string text = FromQ(time_edit_->text());
  if (IsTimeMode()) {
    const auto parsed = ParseTriggerTimeText(text);
    if (!parsed) return;  // left as typed
    std::int64_t ns = *parsed;
    if (ns < kTimeMin) {
      ns = kTimeMin;
      time_edit_->SetText("8 ns");
    } else if (ns > kTimeMax) {
      ns = kTimeMax;
      time_edit_->SetText("10 s");
    }
    if (ns != m->TriggerValue(mode_, F::Time)) PostTime(ns);
  } else if (mode_ == kVideo) {
    long line = ReadLeadingInt(text);
    const long top = static_cast<long>(VideoTopLine());
    if (line < 1) line = 1;
    if (line > top) line = top;
    time_edit_->SetText(numtext::Printf("%ld", line));
    if (line != m->TriggerValue(kVideo, F::LineNumber))
      Post(M::SetTrigVideoLineNum, static_cast<std::uint64_t>(line), 0);
  } else {
    return;
  }
  ModelTrace("EditTime End\n");
}

std::optional<std::int64_t> CPageTriggerMode::StepTimeDown() {
  time_edit_->Normalise();
  const auto v = ParseTriggerTimeText(FromQ(time_edit_->text()));
  if (!v) return std::nullopt;
  return TriggerTimeStepDown(*v);
}

std::optional<std::int64_t> CPageTriggerMode::StepTimeUp() {
  time_edit_->Normalise();
  const auto v = ParseTriggerTimeText(FromQ(time_edit_->text()), 1e-10);
  if (!v) return std::nullopt;
  return TriggerTimeStepUp(*v);
}

void CPageTriggerMode::OnDeltaPos(int delta) {
  if (Model() == nullptr || delta == 0) return;
  if (IsTimeMode()) {
    const auto next = delta > 0 ? StepTimeDown() : StepTimeUp();
    if (!next) return;
    time_edit_->SetText(FormatTimeNs(*next));
    PostTime(*next);
  } else if (mode_ == kVideo) {
    const long top = static_cast<long>(VideoTopLine());
    long line = ReadLeadingInt(FromQ(time_edit_->text()));
    // A line typed beyond the standard's range steps from its end.
    if (line < 0) line = 0;
    if (line > top) line = top;
    if (delta > 0) line = line > 1 ? line - 1 : top;
    else line = line < top ? line + 1 : 1;
    time_edit_->SetText(numtext::Printf("%ld", line));
    Post(M::SetTrigVideoLineNum, static_cast<std::uint64_t>(line), 0);
  }
}

void CPageTriggerMode::keyPressEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
    QWidget::keyPressEvent(e);
    return;
  }
  // The page takes every Enter: it never reaches the sheet's default button.
  e->accept();
  QWidget* focus = QApplication::focusWidget();
  if (focus == time_edit_) ApplyTimeEdit();  // the edit has normalised its text already
}

// ---------------------------------------------------------------- sheet

CTriggerPropSheet::CTriggerPropSheet(IScopeModel* model, const CLanguageTable* table, QWidget* parent)
    : QDialog(parent), model_(model), table_(table) {
  setWindowTitle(table_ != nullptr ? ToQ(table_->GetText(10046)) : QStringLiteral("Trigger Setup"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);
  for (int i = 0; i < kPageCount; ++i) {
    auto* page = new CPageTriggerMode(i, this);
    pages_.push_back(page);
    tabs_->addTab(page, page->Caption());
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // OK is hidden, there is no Apply: Close (Cancel) is the one button.
  close_ = new QPushButton(table_ != nullptr ? ToQ(table_->GetText(10047)) : QStringLiteral("Close"), this);
  close_->setDefault(true);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);

  if (model_ != nullptr) {
    const int current = model_->TriggerMode();
    if (current >= 0 && current < kPageCount) tabs_->setCurrentIndex(current);
  }
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (shown_) Activate(index);
  });
}

CTriggerPropSheet::~CTriggerPropSheet() {
  // Hiding the pages moves the focus out of their edits; the sheet's model
  // and links are no longer there to act on.
  for (CPageTriggerMode* page : pages_) page->Detach();
}

CPageTriggerMode* CTriggerPropSheet::Page(int index) const {
  return index >= 0 && index < PageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CTriggerPropSheet::ActiveIndex() const { return tabs_->currentIndex(); }
CPageTriggerMode* CTriggerPropSheet::ActivePage() const { return Page(ActiveIndex()); }

void CTriggerPropSheet::SetActivePage(int index) {
  if (Page(index) != nullptr) tabs_->setCurrentIndex(index);
}

void CTriggerPropSheet::Activate(int index) {
  if (CPageTriggerMode* page = Page(index)) page->OnSetActive();
}

void CTriggerPropSheet::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (shown_) return;
  shown_ = true;
  Activate(ActiveIndex());
}

}  // namespace scope::ui
