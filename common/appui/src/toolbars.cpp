/*
 * Builds toolbars whose widgets are described by a ToolbarSlot layout: separators, plain or
 * coloured combos, labels, and tool buttons. Each widget is tracked under its command in controls_
 * and order_, tagged with the command property, and filtered by the toolbar so its tooltip comes
 * from tooltip_. Buttons take their QAction from the CommandRegistry, with rule_ callbacks filling
 * in missing text, icons and label swatches. Combos report only user choices through the
 * ComboHandler, while SelectComboIndex and FillCombo change them with signals blocked.
 */
#include "common/appui/toolbars.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>
#include <QToolTip>

#include <common/lang/langtable.h>

#include "common/appui/commands.h"
#include "common/appui/qt_lang.h"

namespace appui {
namespace {

using K = SlotKind;

// c is read as 0x00BBGGRR with red in the low byte: 0x1E1E1E gives (30, 30, 30), 0x0000FF gives
// pure red, and the top byte is ignored.
QColor FromColorref(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A button with neither face nor handler gets a blank key as its face, so
// its slot shows (greyed while it is disabled).
void ShowEmptyButton(QToolButton* b) {
  const QFontMetrics fm(b->font());
  const int side = fm.height();
  // The face is a square one font line high; with side 16 the key is 13 by 13 at 1.5. The
  // half-pixel inset keeps the one-pixel outline sharp and inside the pixmap.
  QPixmap face(side, side);
  face.fill(Qt::transparent);
  {
    // The painter lives in its own scope, so painting has ended before the pixmap becomes an icon.
    QPainter p(&face);
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.setBrush(QColor(0xD8, 0xD8, 0xD8));
    p.drawRoundedRect(QRectF(1.5, 1.5, side - 3, side - 3), 2, 2);
  }
  b->setIcon(QIcon(face));
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The icon size matches the face, so the key is drawn unscaled.
  b->setIconSize(QSize(side, side));
}

}  // namespace

// ---------------------------------------------------------------- label

CToolbarLabel::CToolbarLabel(int command, const QString& text, std::uint32_t /*colour*/, QWidget* parent)
    : QWidget(parent), command_(command), text_(text) {
  // This property lets the toolbar's tooltip filter find the label's command.
  setProperty(kCommandIdProperty, command);
}

void CToolbarLabel::SetText(const QString& text) {
  text_ = text;
  // updateGeometry makes the toolbar ask for the new sizeHint, since the label's width follows its
  // text.
  updateGeometry();
  update();
}

void CToolbarLabel::SetSwatch(std::int64_t swatch) {
  swatch_ = swatch;
  update();
}

QSize CToolbarLabel::sizeHint() const {
  const QFontMetrics fm(font());
  // The hint is the text width plus 12 by the line height plus 8: text 40 px wide in a 14 px font
  // asks for 52 by 22.
  return QSize(fm.horizontalAdvance(text_) + 12, fm.height() + 8);
}

void CToolbarLabel::changeEvent(QEvent* e) {
  // A label never looks disabled, although no command stands behind it.
  if (e->type() == QEvent::EnabledChange && !isEnabled()) setEnabled(true);
  // Re-enabling here sends a second EnabledChange, which finds the label enabled and passes
  // straight through.
  QWidget::changeEvent(e);
}

void CToolbarLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  const std::int64_t swatch = swatch_;
  // A negative swatch means none, so only the text is drawn, in the look's button text colour and
  // 3 pixels down.
  if (swatch < 0) {
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(r.adjusted(0, 3, 0, 0), Qt::AlignCenter | Qt::TextSingleLine, text_);
    return;
  }
  // The box starts 2 pixels down and is one pixel narrower and three shorter than the label, so
  // its outline stays inside the widget.
  const QRect box(r.left(), r.top() + 2, r.width() - 1, r.height() - 3);
  p.setPen(Qt::black);
  // The swatch's low 32 bits are read in FromColorref order. The text over it is black whatever
  // the look.
  p.setBrush(FromColorref(static_cast<std::uint32_t>(swatch)));
  p.drawRect(box);
  p.setPen(Qt::black);
  p.drawText(r.adjusted(0, 2, 0, 0), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

// ---------------------------------------------------------------- colour combo

CMyToolBarComboBoxButton::CMyToolBarComboBoxButton(QWidget* parent) : QComboBox(parent) { ApplyColors(); }

void CMyToolBarComboBoxButton::SetColors(std::uint32_t background, std::uint32_t text) {
  background_ = background;
  text_ = text;
  ApplyColors();
}

void CMyToolBarComboBoxButton::ApplyColors() {
  // Only the enabled groups get the combo's own colours: a disabled combo
  // keeps the look's disabled colours, as every other combo does, and
  // follows the look when it changes (the palette resolves each group's
  // colours on its own).
  QPalette p;
  const QColor bg = FromColorref(background_), fg = FromColorref(text_);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window}) p.setColor(group, role, bg);
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
      p.setColor(group, role, fg);
  }
  setPalette(p);
  // The list shows its entries in the text colour on black. The style
  // paints the entries on the list's window colour, which the list would
  // otherwise take from its light menu-like container.
  QPalette lp = view()->palette();
  // Base and Window both turn black because the entries are painted on the window colour.
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window}) lp.setColor(role, Qt::black);
  lp.setColor(QPalette::Text, fg);
  lp.setColor(QPalette::WindowText, fg);
  view()->setPalette(lp);
}

// ---------------------------------------------------------------- combos

void SelectComboIndex(QComboBox* combo, int index) {
  if (combo == nullptr) return;
  if (index == combo->currentIndex()) return;
  // Index -1 clears the choice. An index past the entries or below -1 is ignored, as is the index
  // already shown.
  if (index >= combo->count() || index < -1) return;
  // Blocked signals keep a selection made by the program from reaching currentIndexChanged
  // listeners.
  const QSignalBlocker block(combo);
  combo->setCurrentIndex(index);
}

void FillCombo(QComboBox* combo, const std::vector<std::string>& texts) {
  if (combo == nullptr) return;
  const QSignalBlocker block(combo);
  combo->clear();
  for (const auto& t : texts) combo->addItem(ToQ(t));
  // addItem selects the first entry of an empty combo, so the fill ends with no choice shown.
  combo->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- toolbar

CMyToolBar::CMyToolBar(int resource_id, const QString& title, QWidget* parent, ToolbarRule rule)
    : QToolBar(title, parent), resource_id_(resource_id), rule_(std::move(rule)) {
  setObjectName(title);
  // The toolbar stays where it is placed and never floats. Buttons show text unless Build gives
  // them an icon.
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  // By default the tooltip is the language string for the command, read through ToolTipFor.
  tooltip_ = [](int command) { return ToQ(GetLanguageString(command)); };
}

// Each tracked control carries its command and sends its events through eventFilter. A later
// control with the same command replaces the earlier one in controls_.
void CMyToolBar::Track(int command, QWidget* w) {
  w->setProperty(kCommandIdProperty, command);
  w->installEventFilter(this);
  controls_[command] = w;
}

void CMyToolBar::Build(const std::vector<ToolbarSlot>& layout, CommandRegistry& registry,
                       const std::map<int, QMenu*>& popups, ComboHandler on_combo) {
  for (const ToolbarSlot& slot : layout) {
    // order_ keeps each slot's command in layout order, separators included.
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
          // Colour combos start with white text on 0x1E1E1E.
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
          // on_combo is copied into the lambda, so it stays usable after Build returns; without a
          // handler a choice does nothing.
          if (on_combo) on_combo(command, index);
        });
        addWidget(combo);
        Track(command, combo);
        registry.Bind(command, combo);
        break;
      }
      case K::Label: {
        auto* label = new CToolbarLabel(slot.command, QString::fromUtf8(slot.text), 0x00FF00, this);
        // With a label_swatch rule, the label gets its swatch at once; a negative result means no
        // swatch.
        if (rule_.label_swatch) label->SetSwatch(rule_.label_swatch(slot.command));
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
        if (QAction* a = registry.Action(slot.command)) {
          // A plain button shows its action directly, taking text, icon, enabled state and trigger
          // from it. rule_ first fills a missing text or icon.
          if (slot.kind == K::Button) {
            if (a->text().isEmpty() && rule_.button_text) a->setText(rule_.button_text(slot.command));
            if (a->icon().isNull() && rule_.button_icon) {
              const QIcon icon = rule_.button_icon(slot.command);
              if (!icon.isNull()) {
                a->setIcon(icon);
                // A face from the rule switches this button to icon only.
                b->setToolButtonStyle(Qt::ToolButtonIconOnly);
              }
            }
            b->setDefaultAction(a);
          } else {
            // Menu and panel buttons keep the slot's own text, so they only pass clicks to the
            // action and are bound to the registry here.
            connect(b, &QToolButton::clicked, a, &QAction::trigger);
            registry.Bind(slot.command, b);
          }
        } else {
          b->setEnabled(false);  // no handler behind it
        }
        // A plain button without a face still shows as a button.
        if (slot.kind == K::Button && b->text().isEmpty() && b->icon().isNull()) ShowEmptyButton(b);
        if (slot.kind != K::Button) b->setText(QString::fromUtf8(slot.text));
        if (slot.kind == K::MenuButton) {
          // The menu is looked up by slot.popup. When none is found, the button stays a plain
          // button.
          auto it = popups.find(slot.popup);
          if (it != popups.end() && it->second != nullptr) {
            b->setMenu(it->second);
            // This mode splits the button: the main part clicks and the arrow opens the menu.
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

void CMyToolBar::AddControl(int command, QWidget* control) {
  if (control == nullptr) return;
  // Added controls join order_ and controls_ like built ones, so lookups, texts and tooltips reach
  // them too.
  order_.push_back(command);
  addWidget(control);
  Track(command, control);
}

QWidget* CMyToolBar::Control(int command) const {
  auto it = controls_.find(command);
  return it == controls_.end() ? nullptr : it->second;
}
// qobject_cast gives null when the control under that command is of another kind, so each getter
// answers only for its own type.
QComboBox* CMyToolBar::Combo(int command) const { return qobject_cast<QComboBox*>(Control(command)); }
QToolButton* CMyToolBar::Button(int command) const { return qobject_cast<QToolButton*>(Control(command)); }
CToolbarLabel* CMyToolBar::Label(int command) const { return qobject_cast<CToolbarLabel*>(Control(command)); }

void CMyToolBar::SetButtonText(int command, const QString& text) {
  // Labels are tried first because a CToolbarLabel is no QToolButton. A command with neither is
  // left alone.
  if (auto* l = Label(command))
    l->SetText(text);
  else if (auto* b = Button(command))
    b->setText(text);
}

QString CMyToolBar::ButtonText(int command) const {
  if (auto* l = Label(command)) return l->Text();
  if (auto* b = Button(command)) return b->text();
  return QString();
}

void CMyToolBar::SetButtonMenu(int command, QMenu* menu) {
  // Commands without a tool button are left alone.
  if (auto* b = Button(command)) {
    b->setMenu(menu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

QString CMyToolBar::ToolTipFor(int command) const { return tooltip_ ? tooltip_(command) : QString(); }

bool CMyToolBar::eventFilter(QObject* watched, QEvent* event) {
  // A tracked control's tooltip comes from ToolTipFor instead of the widget's own.
  if (event->type() == QEvent::ToolTip) {
    const QVariant id = watched->property(kCommandIdProperty);
    if (id.isValid()) {
      const QString tip = ToolTipFor(id.toInt());
      auto* help = static_cast<QHelpEvent*>(event);
      // An empty tip hides any tooltip already showing.
      if (tip.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(help->globalPos(), tip, qobject_cast<QWidget*>(watched));
      // Returning true consumes the event, so neither the widget's nor its action's tooltip
      // appears.
      return true;
    }
  }
  // Other events, and widgets without a command property, go on as usual.
  return QToolBar::eventFilter(watched, event);
}

}  // namespace appui
