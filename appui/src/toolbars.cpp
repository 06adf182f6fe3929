/*
 * Builds toolbars from static tables of slots. Build turns each slot into a separator, combo,
 * label or tool button, wired to the registry's action for its command when one exists. Build
 * records each widget by command id for lookup and gives it the toolbar as event filter, so
 * tooltips come from the language table. Combos report only user choices through the combo
 * handler, while SelectComboIndex and FillCombo change them with signals blocked.
 */
#include "scope/ui/toolbars.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QToolTip>

#include <scope/langtable.h>

#include "scope/ui/commands.h"
#include "scope/ui/qt_lang.h"

namespace scope::ui {
namespace {

using K = SlotKind;
// Separators carry command 0, which Build still appends to order_.
constexpr ToolbarSlot Sep{K::Separator, 0, 0, nullptr, 0};

// The lowest byte is red, then green, then blue; for example, 0x0000FF gives QColor(255, 0, 0).
QColor FromColorref(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The pictures of the plain buttons, as short texts.
QString ButtonFace(int command) {
  // Commands not listed give an empty text, and Build uses this text only when the action has
  // none.
  switch (command) {
    case cmd::kRun: return QStringLiteral("Run");
    case cmd::kStop: return QStringLiteral("Stop");
    case cmd::kAutoScale: return QStringLiteral("Auto");
    case cmd::kSingle: return QStringLiteral("Single");
    case cmd::kRise: return QStringLiteral("\u2191");
    case cmd::kFall: return QStringLiteral("\u2193");
    case cmd::kEither: return QStringLiteral("\u2195");
    case cmd::kCursors: return QStringLiteral("Cursor");
    case cmd::kVector: return QStringLiteral("Vector");
    case cmd::kDot: return QStringLiteral("Dot");
    default: return QString();
  }
}

}  // namespace

// Built once, on the first call. Each channel gets five slots (menu button, three combos,
// separator), so the four channels give 20, and the math group brings the total to 23.
const std::vector<ToolbarSlot>& VerticalToolbarLayout() {
  static const std::vector<ToolbarSlot> kLayout = [] {
    std::vector<ToolbarSlot> v;
    static const char* kNames[4] = {"CH1", "CH2", "CH3", "CH4"};
    for (int ch = 0; ch < 4; ++ch) {
      // The last field, ch + 1, is the key Build looks up in the popups map, so the channel menus
      // use keys 1 to 4.
      v.push_back({K::MenuButton, cmd::kChannelMenu[ch], 0, kNames[ch], ch + 1});
      v.push_back({K::Combo, cmd::kVoltDiv[ch], 70, nullptr, 0});
      v.push_back({K::Combo, cmd::kCoupling[ch], 70, nullptr, 0});
      v.push_back({K::Combo, cmd::kProbe[ch], 70, nullptr, 0});
      v.push_back(Sep);
    }
    v.push_back({K::PanelButton, cmd::kMath, 0, "Math", 0});
    v.push_back({K::Combo, cmd::kMathOperator, 50, nullptr, 0});
    v.push_back({K::Button, cmd::kVerticalSpare, 0, nullptr, 0});
    return v;
  }();
  return kLayout;
}

// Widgets appear left to right in table order; the trigger menu button uses popup key 5.
const std::vector<ToolbarSlot>& TriggerToolbarLayout() {
  static const std::vector<ToolbarSlot> kLayout = {
      {K::Label, cmd::kRunStateLabel, 0, "Running", 0},
      {K::Button, cmd::kRun, 0, nullptr, 0},
      {K::Button, cmd::kStop, 0, nullptr, 0},
      {K::Button, cmd::kAutoScale, 0, nullptr, 0},
      Sep,
      {K::Label, cmd::kTimeLabel, 0, "Time:", 0},
      {K::Combo, cmd::kTimebase, 70, nullptr, 0},
      Sep,
      {K::MenuButton, cmd::kTrigger, 0, "Trigger", 5},
      {K::Combo, cmd::kTriggerSweep, 60, nullptr, 0},
      {K::Button, cmd::kSingle, 0, nullptr, 0},
      Sep,
      {K::Combo, cmd::kEdgeSource, 60, nullptr, 0},
      {K::Button, cmd::kRise, 0, nullptr, 0},
      {K::Button, cmd::kFall, 0, nullptr, 0},
      {K::Button, cmd::kEither, 0, nullptr, 0},
      Sep,
      {K::Button, cmd::kCursors, 0, nullptr, 0},
      {K::ColorCombo, cmd::kCursorSource, 50, nullptr, 0},
      Sep,
      {K::PanelButton, cmd::kMeasure, 0, "Measure", 0},
      Sep,
      {K::Button, cmd::kVector, 0, nullptr, 0},
      {K::Button, cmd::kDot, 0, nullptr, 0},
      Sep,
      {K::PanelButton, cmd::kDDS, 0, "DDS", 0},
      {K::PanelButton, cmd::kLA, 0, "LA", 0},
  };
  return kLayout;
}

// Returns a signed 64-bit value so that -1 can mean "no swatch" to paintEvent. Every other value
// is a colour read by FromColorref, and any unlisted command is white.
std::int64_t LabelSwatchColor(int command) {
  switch (command) {
    case 32771: return 0x00FFFF;
    case 32772: return 0xFFFF00;
    case 32773: return 0x0000FF;
    case 32774: return 0x00FF00;
    case 32786: return 0x0080FF;
    case 32790:
    case 32815: return -1;
    default: return 0xFFFFFF;
  }
}

// ---------------------------------------------------------------- label

CToolbarLabel::CToolbarLabel(int command, const QString& text, std::uint32_t /*colour*/, QWidget* parent)
    : QWidget(parent), command_(command), text_(text) {
  // eventFilter reads this property to find the tooltip text.
  setProperty(kCommandIdProperty, command);
}

void CToolbarLabel::SetText(const QString& text) {
  text_ = text;
  // sizeHint depends on the text width, so the toolbar must lay out again or it keeps the old
  // width.
  updateGeometry();
  update();
}

QSize CToolbarLabel::sizeHint() const {
  const QFontMetrics fm(font());
  // Pads the text by 12 px in width and 8 px in height; for example, text 40 px wide in a 14 px
  // font gives a 52 x 22 hint.
  return QSize(fm.horizontalAdvance(text_) + 12, fm.height() + 8);
}

void CToolbarLabel::changeEvent(QEvent* e) {
  // A label never looks disabled, although no command stands behind it.
  if (e->type() == QEvent::EnabledChange && !isEnabled()) setEnabled(true);
  QWidget::changeEvent(e);
}

void CToolbarLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  const std::int64_t swatch = LabelSwatchColor(command_);
  // With no swatch, the label draws only text, in the palette's button text colour, 3 px lower.
  if (swatch < 0) {
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(r.adjusted(0, 3, 0, 0), Qt::AlignCenter | Qt::TextSingleLine, text_);
    return;
  }
  // The box is one pixel narrower and shorter than the widget, so its black outline stays inside
  // the widget.
  const QRect box(r.left(), r.top() + 2, r.width() - 1, r.height() - 3);
  p.setPen(Qt::black);
  p.setBrush(FromColorref(static_cast<std::uint32_t>(swatch)));
  p.drawRect(box);
  p.setPen(Qt::black);
  p.drawText(r.adjusted(0, 2, 0, 0), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

// ---------------------------------------------------------------- colour combo

CMyToolBarComboBoxButton::CMyToolBarComboBoxButton(QWidget* parent) : QComboBox(parent) { ApplyColors(); }

// Both colours use FromColorref's byte order.
void CMyToolBarComboBoxButton::SetColors(std::uint32_t background, std::uint32_t text) {
  background_ = background;
  text_ = text;
  ApplyColors();
}

void CMyToolBarComboBoxButton::ApplyColors() {
  QPalette p = palette();
  const QColor bg = FromColorref(background_), fg = FromColorref(text_);
  // Every colour group gets the same background, so a disabled combo keeps its colour and only its
  // text turns grey.
  for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window}) {
    p.setColor(QPalette::Active, role, bg);
    p.setColor(QPalette::Inactive, role, bg);
    p.setColor(QPalette::Disabled, role, bg);
  }
  for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText}) {
    p.setColor(QPalette::Active, role, fg);
    p.setColor(QPalette::Inactive, role, fg);
    p.setColor(QPalette::Disabled, role, QColor(Qt::gray));
  }
  setPalette(p);
  // The list shows its entries in the text colour on black.
  QPalette lp = view()->palette();
  // The popup list keeps its own palette, so it has to be set apart from the combo's.
  lp.setColor(QPalette::Base, Qt::black);
  lp.setColor(QPalette::Text, fg);
  view()->setPalette(lp);
}

// ---------------------------------------------------------------- combos

void SelectComboIndex(QComboBox* combo, int index) {
  // Does nothing on null, on the current index, or on an index outside -1 to count - 1. An index
  // of -1 clears the selection.
  if (combo == nullptr) return;
  if (index == combo->currentIndex()) return;
  if (index >= combo->count() || index < -1) return;
  // Blocked signals keep programmatic selections from reaching index-change listeners.
  const QSignalBlocker block(combo);
  combo->setCurrentIndex(index);
}

// Replaces all entries and leaves none selected. The blocker hides the indexes that pass through
// during clear and refill.
void FillCombo(QComboBox* combo, const std::vector<std::string>& texts) {
  if (combo == nullptr) return;
  const QSignalBlocker block(combo);
  combo->clear();
  for (const auto& t : texts) combo->addItem(ToQ(t));
  combo->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- toolbar

CMyToolBar::CMyToolBar(int resource_id, const QString& title, QWidget* parent)
    : QToolBar(title, parent), resource_id_(resource_id) {
  // The object name lets QMainWindow tell toolbars apart when it saves and restores its state.
  setObjectName(title);
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  // By default the tooltip is the language string of the command id, and ToolTipFor returns an
  // empty string if tooltip_ is empty.
  tooltip_ = [](int command) { return ToQ(GetLanguageString(command)); };
}

// If two widgets share a command id, the later one replaces the earlier in controls_.
void CMyToolBar::Track(int command, QWidget* w) {
  w->setProperty(kCommandIdProperty, command);
  w->installEventFilter(this);
  controls_[command] = w;
}

// Appends to the toolbar and to order_, so calling it twice adds a second set of widgets.
void CMyToolBar::Build(const std::vector<ToolbarSlot>& layout, CommandRegistry& registry,
                       const std::map<int, QMenu*>& popups, ComboHandler on_combo) {
  for (const ToolbarSlot& slot : layout) {
    order_.push_back(slot.command);
    switch (slot.kind) {
      case K::Separator:
        addSeparator();
        break;
      case K::Combo:
      case K::ColorCombo: {
        QComboBox* combo = nullptr;
        if (slot.kind == K::ColorCombo) {
          auto* c = new CMyToolBarComboBoxButton(this);
          // Colour combos start with a dark grey background and white text.
          c->SetColors(0x1E1E1E, 0xFFFFFF);
          combo = c;
        } else {
          combo = new QComboBox(this);
        }
        combo->setEditable(false);
        combo->setFixedWidth(slot.width);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        const int command = slot.command;
        // Only a user's choice acts; fills and selections are silent.
        connect(combo, &QComboBox::activated, this, [on_combo, command](int index) {
          if (on_combo) on_combo(command, index);
        });
        addWidget(combo);
        Track(command, combo);
        registry.Bind(command, combo);
        break;
      }
      case K::Label: {
        auto* label = new CToolbarLabel(slot.command, QString::fromUtf8(slot.text), 0x00FF00, this);
        addWidget(label);
        Track(slot.command, label);
        break;
      }
      case K::MenuButton:
      case K::PanelButton:
      case K::Button: {
        auto* b = new QToolButton(this);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        // A plain Button takes the action as its default action, so its text, enabled state and
        // click follow that action. Menu and panel buttons keep their slot text and trigger the
        // action when clicked. Without an action the button is disabled.
        if (QAction* a = registry.Action(slot.command)) {
          if (slot.kind == K::Button) {
            // Only fills an empty action text, and the filled text then shows wherever that action
            // is used.
            if (a->text().isEmpty()) a->setText(ButtonFace(slot.command));
            b->setDefaultAction(a);
          } else {
            connect(b, &QToolButton::clicked, a, &QAction::trigger);
            registry.Bind(slot.command, b);
          }
        } else {
          b->setEnabled(false);  // no handler behind it
        }
        // Non-plain buttons take their text from the slot; plain buttons take it from the action.
        if (slot.kind != K::Button) b->setText(QString::fromUtf8(slot.text));
        if (slot.kind == K::MenuButton) {
          auto it = popups.find(slot.popup);
          // If the key is missing or its menu is null, the button gets no menu arrow.
          if (it != popups.end() && it->second != nullptr) {
            b->setMenu(it->second);
            // Clicking the button's main part triggers it, and the arrow opens the menu.
            b->setPopupMode(QToolButton::MenuButtonPopup);
          }
        }
        addWidget(b);
        Track(slot.command, b);
        break;
      }
    }
  }
}

// Returns nullptr for unknown ids, and the typed getters below also return nullptr when the widget
// is of another class.
QWidget* CMyToolBar::Control(int command) const {
  auto it = controls_.find(command);
  return it == controls_.end() ? nullptr : it->second;
}
QComboBox* CMyToolBar::Combo(int command) const { return qobject_cast<QComboBox*>(Control(command)); }
QToolButton* CMyToolBar::Button(int command) const { return qobject_cast<QToolButton*>(Control(command)); }
CToolbarLabel* CMyToolBar::Label(int command) const { return qobject_cast<CToolbarLabel*>(Control(command)); }

// Labels are checked first; commands that are neither a label nor a button are ignored.
void CMyToolBar::SetButtonText(int command, const QString& text) {
  if (auto* l = Label(command)) l->SetText(text);
  else if (auto* b = Button(command)) b->setText(text);
}

QString CMyToolBar::ButtonText(int command) const {
  if (auto* l = Label(command)) return l->Text();
  if (auto* b = Button(command)) return b->text();
  return QString();
}

// Nothing happens for unknown or non-button commands, and QToolButton does not take ownership of
// the menu.
void CMyToolBar::SetButtonMenu(int command, QMenu* menu) {
  if (auto* b = Button(command)) {
    b->setMenu(menu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

QString CMyToolBar::ToolTipFor(int command) const { return tooltip_ ? tooltip_(command) : QString(); }

bool CMyToolBar::eventFilter(QObject* watched, QEvent* event) {
  // Only widgets that carry the command property get this tooltip. Returning true stops the
  // widget's own tooltip, and an empty text hides any tip already shown.
  if (event->type() == QEvent::ToolTip) {
    const QVariant id = watched->property(kCommandIdProperty);
    if (id.isValid()) {
      const QString tip = ToolTipFor(id.toInt());
      auto* help = static_cast<QHelpEvent*>(event);
      if (tip.isEmpty()) QToolTip::hideText();
      else QToolTip::showText(help->globalPos(), tip, qobject_cast<QWidget*>(watched));
      return true;
    }
  }
  return QToolBar::eventFilter(watched, event);
}

}  // namespace scope::ui
