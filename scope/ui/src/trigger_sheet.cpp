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

enum Mode {
  kEdge,
  kPulse,
  kVideo,
  kSlope,
  kOvertime,
  kWindow,
  kPattern,
  kInterval,
  kUnderAmp,
  kUART,
  kLIN,
  kCAN,
  kSPI,
  kIIC
};

constexpr int kListIds[] = {1009, 1011, 1013, 1015, 1020, 1024, 1027};

const char* const kBuiltinCaptions[] = {"Edge",     "Pulse Width", "Video", "Slope", "Overtime", "Window", "Pattern",
                                        "Interval", "Under Amp",   "UART",  "LIN",   "CAN",      "SPI",    "IIC"};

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

// The C library's string-to-int64 in base 16 ("0x" accepted), saturated;
// 0 when the text holds no hexadecimal number.
std::int64_t ReadHex(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
  std::uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = v * 16 + static_cast<std::uint64_t>(d);
    if (v > 0x7FFFFFFFFFFFFFFFULL) v = 0x7FFFFFFFFFFFFFFFULL;
  }
  return static_cast<std::int64_t>(v);
}

// The C library's string-to-int64 in base 10, saturated; 0 when no number.
std::int64_t ReadDecimal64(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (v > 0x7FFFFFFFFFFFFFFFULL) v = 0x7FFFFFFFFFFFFFFFULL;
  }
  const auto magnitude = static_cast<std::int64_t>(v);
  return negative ? -magnitude : magnitude;
}

// The largest UART data byte for a data-width code (0-3: 5-8 bits).
std::int64_t UARTDataBound(std::int64_t code) {
  if (code < 0) code = 0;
  if (code > 3) code = 3;
  return (std::int64_t{1} << (code + 5)) - 1;
}

const std::int64_t kSerialBauds[] = {110,   300,   600,   1200,   2400,   4800,   9600,   14400,
                                     19200, 38400, 57600, 115200, 230400, 380400, 460400, 921600};
const std::int64_t kCANBauds[] = {10000,  20000,  33300,  50000,  62500,  83300,
                                  100000, 125000, 250000, 500000, 800000, 1000000};

std::optional<ScopeMessageId> TimeMessage(int mode) {
  switch (mode) {
    case kPulse:
      return M::SetTrigPulseWidth;
    case kSlope:
      return M::SetTrigSlopeTime;
    case kOvertime:
      return M::SetTrigOvertimeTime;
    case kInterval:
      return M::SetTrigIntervalTime;
    case kUnderAmp:
      return M::SetTrigUnderAmplitudeTime;
    case kSPI:
      return M::SetTrigSPIOvertime;
    default:
      return std::nullopt;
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
  return numtext::TruncateNearWholeToInt64(SIPrefixFactor(prefix) * (number + nudge) * 1e9);  // "90 ns" is 90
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
  Combo(1019)->setInsertPolicy(QComboBox::NoInsert);
  // A typed rate is sent as typed: no completion from the presets (30 is
  // not 300).
  Combo(1019)->setCompleter(nullptr);
  connect(Combo(1019), &QComboBox::activated, this, [this] { OnSelChange(1019); });
  for (int id : {1019, 1022, 1026}) Control(id)->installEventFilter(this);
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
  SetHexShape(1022, false, "0x00");
  SetHexShape(1026, false, "0x00");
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
      StartBusMode();
      break;
  }
}

std::int64_t CPageTriggerMode::Value(TriggerField f, int index) const {
  IScopeModel* m = Model();
  return m != nullptr ? m->TriggerValue(mode_, f, index) : -1;
}

void CPageTriggerMode::PostValue(ScopeMessageId id, std::int64_t value) const {
  if (Model() == nullptr) return;
  PostToCommThread(id, 0, plat::MakePayload<std::int64_t>(value));
}

void CPageTriggerMode::SetHexShape(int id, bool wide, const char* start) {
  QLineEdit* hex = HexEdit(id);
  if (hex == nullptr) return;
  // "0x" is fixed, then two or eight hexadecimal digits. Digits not typed
  // are left out of the text rather than filled with '0' (a fill digit would
  // read back as typed: "0x5" would become 0x50).
  hex->setInputMask(wide ? QStringLiteral("\\0\\xhhhhhhhh") : QStringLiteral("\\0\\xhh"));
  hex->setText(QString::fromUtf8(start));
}

void CPageTriggerMode::SetHexText(int id, std::int64_t value, bool wide) {
  QLineEdit* hex = HexEdit(id);
  if (hex == nullptr) return;
  // Always every digit: the edit reads back exactly what it shows.
  const unsigned v = static_cast<unsigned>(static_cast<std::uint64_t>(value) & (wide ? 0xFFFFFFFFu : 0xFFu));
  hex->setText(ToQ(numtext::Printf(wide ? "0x%.8X" : "0x%.2X", v)));
}

std::int64_t CPageTriggerMode::HexValue(int id) const {
  QLineEdit* hex = HexEdit(id);
  return hex != nullptr ? ReadHex(FromQ(hex->text())) : 0;
}

void CPageTriggerMode::StartBusMode() {
  IScopeModel* m = Model();
  const std::vector<QString> high_low = {Lang(10063, "High"), Lang(10064, "Low")};
  const std::vector<QString> off_on = {Lang(10001, "OFF"), Lang(10000, "ON")};
  const std::vector<QString> indexes = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                        QStringLiteral("3")};
  const std::vector<QString> lines = {QStringLiteral("SCL"), QStringLiteral("SDA")};
  auto bauds = [&](const std::int64_t* first, const std::int64_t* last) {
    QComboBox* c = Combo(1019);
    c->clear();
    for (const std::int64_t* b = first; b != last; ++b)
      c->addItem(ToQ(numtext::Printf("%lld", static_cast<long long>(*b))), QVariant::fromValue<qlonglong>(*b));
    c->setCurrentIndex(-1);
    baud_shown_ = ToQ(numtext::Printf("%lld", static_cast<long long>(Value(F::BaudRate))));
    c->setEditText(baud_shown_);
  };
  auto lin_can_labels = [&] {
    Show({1008, 1009, 1010, 1011, 1012, 1013, 1014, 1019, 1018, 1015, 1021, 1026, 1023, 1022, 1025, 1024});
    SetLabel(1008, 1008, "Source");
    SetLabel(1010, 10021, "Idle Level");
    SetLabel(1012, 10025, "Data Mask");
    SetLabel(1014, 10022, "Baud Rate");
    SetLabel(1018, 10026, "Data Index");
    SetLabel(1021, 10027, "Identifier");
    SetLabel(1023, 1023, "Data");
    SetLabel(1025, 1012, "Condition");
  };

  switch (mode_) {
    case kUART:
      Show({1008, 1009, 1010, 1011, 1012, 1013, 1014, 1019, 1018, 1015, 1021, 1020, 1023, 1022, 1025, 1024});
      SetLabel(1008, 1008, "Source");
      SetLabel(1010, 10021, "Idle Level");
      SetLabel(1012, 1012, "Condition");
      SetLabel(1014, 10022, "Baud Rate");
      SetLabel(1018, 10023, "Parity");
      SetLabel(1021, 1021, "Data Bits");
      SetLabel(1023, 1023, "Data");
      SetLabel(1025, 10024, "When");
      if (m == nullptr) break;
      FillChannels(1009, Value(F::Source));
      Fill(1011, high_low, Value(F::IdleLevel));
      Fill(1013,
           {Lang(10065, "Start"), Lang(10066, "Stop"), Lang(10067, "Spec Data"), Lang(10068, "Parity ERR"),
            Lang(10069, "COM ERR")},
           Value(F::Condition));
      bauds(std::begin(kSerialBauds), std::end(kSerialBauds));
      Fill(1015, {Lang(10070, "None"), Lang(10071, "Odd"), Lang(10072, "Even")}, Value(F::Parity));
      Fill(1020, {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")},
           Value(F::DataBits));
      SetHexText(1022, Value(F::Data), false);
      Fill(1024, {QStringLiteral("=="), QStringLiteral("<>"), QStringLiteral(">"), QStringLiteral("<")},
           Value(F::When));
      Bind(1009, M::SetTrigBusUARTSource, F::Source);
      Bind(1011, M::SetTrigBusUARTIdleLevel, F::IdleLevel);
      Bind(1013, M::SetTrigBusUARTCondition, F::Condition);
      Bind(1015, M::SetTrigBusUARTParity, F::Parity);
      Bind(1024, M::SetTrigBusUARTLogic, F::When);
      break;
    case kLIN:
    case kCAN: {
      const bool lin = mode_ == kLIN;
      lin_can_labels();
      if (lin)
        SetHexShape(1026, false, "0x00");
      else
        SetHexShape(1026, true, "0x0000FFFF");
      if (m == nullptr) break;
      FillChannels(1009, Value(F::Source));
      Fill(1011, lin ? high_low : std::vector<QString>{Lang(10064, "Low"), Lang(10063, "High")}, Value(F::IdleLevel));
      Fill(1013, off_on, Value(F::DataMask, data_index_));
      if (lin)
        bauds(std::begin(kSerialBauds), std::end(kSerialBauds));
      else
        bauds(std::begin(kCANBauds), std::end(kCANBauds));
      Fill(1015, indexes, data_index_);
      SetHexText(1026, Value(F::Identifier), !lin);
      SetHexText(1022, Value(F::Data, data_index_), false);
      if (lin)
        Fill(1024,
             {Lang(10073, "Interval Filed"), Lang(10074, "Sync Field"), Lang(10075, "ID Field"),
              Lang(10077, "Sync Code"), Lang(10027, "Identifier"), Lang(10076, "ID And Data")},
             Value(F::Condition));
      else
        Fill(1024,
             {Lang(10078, "Frame Start"), Lang(10079, "Remote Frame ID"), Lang(10080, "Data Frame ID"),
              Lang(10081, "Remote/Data ID"), Lang(10082, "ID and Data"), Lang(10083, "Wrong Frame"),
              Lang(10084, "All Error"), Lang(10085, "Ack Error"), Lang(10086, "Overload Frame")},
             Value(F::Condition));
      Bind(1009, lin ? M::SetTrigBusLINSource : M::SetTrigBusCANSource, F::Source);
      Bind(1011, lin ? M::SetTrigBusLINIdleLevel : M::SetTrigBusCANIdleLevel, F::IdleLevel);
      Bind(1024, lin ? M::SetTrigBusLINCondition : M::SetTrigBusCANCondition, F::Condition);
      break;
    }
    case kSPI:
      Show({1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1017, 1018, 1015, 1021, 1026, 1023, 1022, 1025, 1024});
      SetLabelText(1008, QStringLiteral("SCL"));
      SetLabelText(1010, QStringLiteral("SDA"));
      SetLabel(1012, 10016, "Slope");
      SetLabel(1014, 10028, "Overtime");
      SetLabel(1018, 10029, "Level");
      SetLabel(1021, 10025, "Data Mask");
      SetLabel(1023, 1023, "Data");
      SetLabel(1025, 10030, "Data Width");
      SetHexShape(1026, true, "0x00000000");
      SetHexShape(1022, true, "0xFFFFFFFF");
      if (m == nullptr) break;
      FillChannels(1009, Value(F::Source));
      FillChannels(1011, Value(F::SdaSource));
      Fill(1013, {Lang(10061, "Rising"), Lang(10062, "Falling")}, Value(F::Slope));
      time_edit_->SetText(FormatTimeNs(Value(F::Time)));
      Fill(1015, lines, Value(F::ActiveLine));
      SetHexText(1026, Value(F::DataMask), true);
      SetHexText(1022, Value(F::Data), true);
      Fill(1024,
           {QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("16"), QStringLiteral("24"), QStringLiteral("32")},
           Value(F::DataWidth));
      Bind(1009, M::SetTrigBusSPISclSource, F::Source);
      Bind(1011, M::SetTrigBusSPISdaSource, F::SdaSource);
      Bind(1013, M::SetTrigSPISlope, F::Slope);
      Bind(1015, M::SetTrigBusSPILevelSrc, F::ActiveLine);
      Bind(1024, M::SetTrigBusSPIDataWidth, F::DataWidth);
      break;
    case kIIC:
      Show({1008, 1009, 1010, 1011, 1012, 1013, 1014, 1019, 1018, 1015, 1021, 1026, 1023, 1022, 1025, 1024});
      SetLabelText(1008, QStringLiteral("SCL"));
      SetLabelText(1010, QStringLiteral("SDA"));
      SetLabel(1012, 10025, "Data Mask");
      SetLabel(1014, 10026, "Data Index");
      SetLabel(1018, 10029, "Level");
      SetLabel(1021, 1023, "Data");
      SetLabel(1023, 10031, "Address");
      SetLabel(1025, 1012, "Condition");
      SetHexShape(1026, false, "0x00");
      if (m == nullptr) break;
      FillChannels(1009, Value(F::Source));
      FillChannels(1011, Value(F::SdaSource));
      Fill(1013, off_on, Value(F::DataMask, data_index_));
      Fill(1019, indexes, data_index_);
      Fill(1015, lines, Value(F::ActiveLine));
      SetHexText(1026, Value(F::Data, data_index_), false);
      SetHexText(1022, Value(F::Address), false);
      Fill(1024,
           {Lang(10087, "Start Bit"), Lang(10088, "Stop Bit"), Lang(10089, "Data No Ack"),
            Lang(10090, "Address No Ack"), Lang(10091, "Data"), Lang(10092, "Restart")},
           Value(F::Condition));
      Bind(1009, M::SetTrigBusIICSclSource, F::Source);
      Bind(1011, M::SetTrigBusIICSdaSource, F::SdaSource);
      Bind(1015, M::SetTrigBusIICLevelSrc, F::ActiveLine);
      Bind(1024, M::SetTrigBusIICCondition, F::Condition);
      break;
    default:
      Show({});
      break;
  }
}

void CPageTriggerMode::ShowDataIndex() {
  const int data_edit = mode_ == kIIC ? 1026 : 1022;
  SetHexText(data_edit, Value(F::Data, data_index_), false);
  if (QComboBox* mask = Combo(1013)) {
    const std::int64_t flag = Value(F::DataMask, data_index_);
    mask->setCurrentIndex(flag >= 0 && flag < mask->count() ? static_cast<int>(flag) : -1);
  }
}

void CPageTriggerMode::OnBaudChosen() {
  QComboBox* c = Combo(1019);
  const int sel = c->currentIndex();
  if (sel < 0) return;
  const std::int64_t baud = c->itemData(sel).toLongLong();
  // A preset typed whole is matched to its entry when the edit is left; it
  // went out as typed already.
  const bool shown_already = c->itemText(sel) == baud_shown_;
  baud_shown_ = c->itemText(sel);
  if (c->lineEdit() != nullptr) c->lineEdit()->setModified(false);
  if (shown_already || baud == Value(F::BaudRate)) return;
  const ScopeMessageId id = mode_ == kUART  ? M::SetTrigBusUARTBaudRate
                            : mode_ == kLIN ? M::SetTrigBusLINBaudRate
                                            : M::SetTrigBusCANBaudRate;
  PostValue(id, baud);
}

void CPageTriggerMode::OnUARTDataBits(int code) {
  if (code < 0 || code == Value(F::DataBits)) return;
  const std::int64_t bound = UARTDataBound(code);
  if (bound < Value(F::Data)) {
    SetHexText(1022, bound, false);
    Post(M::SetTrigBusUARTData, static_cast<std::uint64_t>(bound), 0);
  }
  Post(M::SetTrigBusUARTDataBits, static_cast<std::uint64_t>(code), 0);
}

void CPageTriggerMode::OnEntry(int id) {
  if (Model() == nullptr || !started_) return;
  const auto index = static_cast<std::uint64_t>(data_index_);
  if (id == 1019) {
    QComboBox* c = Combo(1019);
    const std::string text = FromQ(c->currentText().trimmed());
    if (mode_ == kIIC) {
      std::int64_t i = text.empty() ? 0 : ReadDecimal64(text);
      data_index_ = static_cast<int>(i < 0 ? 0 : i > 3 ? 3 : i);
      c->setEditText(ToQ(numtext::Printf("%ld", static_cast<long>(data_index_))));
      ShowDataIndex();
      return;
    }
    if (mode_ != kUART && mode_ != kLIN && mode_ != kCAN) return;
    // Only a rate the user typed since the page last showed one goes out,
    // once: a visit or a second Enter sends nothing.
    const bool typed = (c->lineEdit() != nullptr && c->lineEdit()->isModified()) || c->currentText() != baud_shown_;
    if (!typed) return;
    if (c->lineEdit() != nullptr) c->lineEdit()->setModified(false);
    baud_shown_ = c->currentText();
    const std::int64_t stored = Value(F::BaudRate);
    if (text.empty()) {
      baud_shown_ = ToQ(numtext::Printf("%lld", static_cast<long long>(stored)));
      c->setEditText(baud_shown_);
      return;
    }
    const std::int64_t baud = ReadDecimal64(text);
    if (baud == stored) return;
    const ScopeMessageId msg = mode_ == kUART  ? M::SetTrigBusUARTBaudRate
                               : mode_ == kLIN ? M::SetTrigBusLINBaudRate
                                               : M::SetTrigBusCANBaudRate;
    PostValue(msg, baud);
    return;
  }
  if (id != 1022 && id != 1026) return;
  std::int64_t value = HexValue(id);
  switch (mode_) {
    case kUART:
      if (id != 1022) return;
      if (value > UARTDataBound(Value(F::DataBits))) {
        value = UARTDataBound(Value(F::DataBits));
        SetHexText(1022, value, false);
      }
      if (value != Value(F::Data)) Post(M::SetTrigBusUARTData, static_cast<std::uint64_t>(value), 0);
      break;
    case kLIN:
      if (id == 1026) {
        if (value != Value(F::Identifier)) Post(M::SetTrigBusLINID, static_cast<std::uint64_t>(value), 0);
      } else if (value != Value(F::Data, data_index_)) {
        Post(M::SetTrigBusLINData, index, value);
      }
      break;
    case kCAN:
      if (id == 1026) {
        if (value != Value(F::Identifier)) PostValue(M::SetTrigBusCANID, value);
      } else if (value != Value(F::Data, data_index_)) {
        Post(M::SetTrigBusCANData, index, value);
      }
      break;
    case kSPI:
      if (id == 1026) {
        if (value != Value(F::DataMask)) PostValue(M::SetTrigBusSPIDataMask, value);
      } else if (value != Value(F::Data)) {
        PostValue(M::SetTrigBusSPIData, value);
      }
      break;
    case kIIC:
      if (id == 1026) {
        if (value != Value(F::Data, data_index_)) Post(M::SetTrigBusIICData, index, value);
      } else if (value != Value(F::Address)) {
        Post(M::SetTrigIICAddress, static_cast<std::uint64_t>(value), 0);
      }
      break;
    default:
      break;
  }
}

bool CPageTriggerMode::eventFilter(QObject* watched, QEvent* e) {
  int id = 0;
  for (int candidate : {1019, 1022, 1026})
    if (watched == Control(candidate)) id = candidate;
  if (id != 0) {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        OnEntry(id);
        return true;  // the page takes the Enter
      }
    } else if (e->type() == QEvent::FocusOut) {
      OnEntry(id);
    }
  }
  return QWidget::eventFilter(watched, e);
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
  if (mode_ >= kUART) {
    const bool indexed = mode_ == kLIN || mode_ == kCAN || mode_ == kIIC;
    if (id == 1019 && mode_ == kIIC) {
      if (sel < 0) return;
      data_index_ = sel;
      Combo(1019)->setEditText(ToQ(numtext::Printf("%ld", static_cast<long>(sel))));
      ShowDataIndex();
      return;
    }
    if (id == 1019) return OnBaudChosen();
    if (id == 1015 && (mode_ == kLIN || mode_ == kCAN)) {
      // Another data byte to edit; nothing is posted.
      if (sel < 0) return;
      data_index_ = sel;
      ShowDataIndex();
      return;
    }
    if (id == 1013 && indexed) {
      if (sel < 0 || sel == Value(F::DataMask, data_index_)) return;
      const ScopeMessageId msg = mode_ == kLIN   ? M::SetTrigBusLINDataMask
                                 : mode_ == kCAN ? M::SetTrigBusCANDataMask
                                                 : M::SetTrigIICDataMask;
      Post(msg, static_cast<std::uint64_t>(data_index_), sel);
      return;
    }
    if (id == 1020 && mode_ == kUART) return OnUARTDataBits(sel);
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
  if (IsTimeMode()) {
    // What the user typed, as typed; a visit posts nothing.
    ApplyTypedEntry<std::int64_t>(
        *time_edit_, m->TriggerValue(mode_, F::Time),
        [this](double seconds) -> std::optional<std::int64_t> {
          std::int64_t ns = numtext::TruncateNearWholeToInt64(seconds * 1e9);  // "90 ns" is 90
          if (ns < kTimeMin) {
            ns = kTimeMin;
            time_edit_->SetText("8 ns");
          } else if (ns > kTimeMax) {
            ns = kTimeMax;
            time_edit_->SetText("10 s");
          }
          return ns;
        },
        [this](std::int64_t ns) { PostTime(ns); });
  } else if (mode_ == kVideo) {
    const std::optional<std::string> typed = time_edit_->TakeTyped();
    if (!typed) return;
    long line = ReadLeadingInt(*typed);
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
    if (delta > 0)
      line = line > 1 ? line - 1 : top;
    else
      line = line < top ? line + 1 : 1;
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
