// The two toolbars of the main frame and their own controls.
//
// The layout tables say, slot by slot, which kind of control stands for each
// command: a menu button (button part runs the command, the arrow opens a
// channel or trigger popup), a combo (drop-down list of the given width), a
// colour combo, a pop-up panel button, a text label or a plain button.
// Tooltips come from the language table by command identifier when the
// pointer rests on a control, so a language change shows from the next hover.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QComboBox>
#include <QToolBar>
#include <QWidget>

class QMenu;
class QToolButton;

namespace scope::ui {

class CommandRegistry;

enum class SlotKind { Separator, MenuButton, Combo, ColorCombo, PanelButton, Label, Button };

struct ToolbarSlot {
  SlotKind kind;
  int command;       // 0 for a separator
  int width;         // combos only
  const char* text;  // shown text of menu buttons, panel buttons and labels
  int popup;         // menu buttons: the popup (1-5) of the toolbar menu
};

inline constexpr int kVerticalToolbarId = 185;
inline constexpr int kTriggerToolbarId = 316;
const std::vector<ToolbarSlot>& VerticalToolbarLayout();
const std::vector<ToolbarSlot>& TriggerToolbarLayout();

// The colour a label's swatch is drawn in, chosen by its command (the
// constructor's colour never shows); -1 for the labels drawn as plain text.
std::int64_t LabelSwatchColor(int command);

// A text label with an optional coloured swatch behind it. It never looks
// disabled.
class CToolbarLabel : public QWidget {
  Q_OBJECT
 public:
  CToolbarLabel(int command, const QString& text, std::uint32_t colour, QWidget* parent = nullptr);
  int Command() const { return command_; }
  QString Text() const { return text_; }
  void SetText(const QString& text);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  int command_;
  QString text_;
};

// A drop-down list drawn in its own colours: background (COLORREF, default
// 0x1E1E1E) and text; its list shows the entries in the text colour on black,
// and a disabled combo shows its text in the grey-text colour.
class CMyToolBarComboBoxButton : public QComboBox {
  Q_OBJECT
 public:
  explicit CMyToolBarComboBoxButton(QWidget* parent = nullptr);
  void SetColors(std::uint32_t background, std::uint32_t text);
  std::uint32_t Background() const { return background_; }
  std::uint32_t TextColor() const { return text_; }

 private:
  void ApplyColors();
  std::uint32_t background_ = 0x1E1E1E;
  std::uint32_t text_ = 0xFFFFFF;
};

// Selects a combo entry the way the toolbar combos do, without emitting
// anything: an index equal to the selection or past the end changes nothing,
// -1 clears the selection.
void SelectComboIndex(QComboBox* combo, int index);
// Replaces a combo's entries (signals blocked); the selection is cleared.
void FillCombo(QComboBox* combo, const std::vector<std::string>& texts);

// A toolbar built from a layout table.
class CMyToolBar : public QToolBar {
  Q_OBJECT
 public:
  using ComboHandler = std::function<void(int command, int index)>;
  using TextLookup = std::function<QString(int command)>;

  CMyToolBar(int resource_id, const QString& title, QWidget* parent = nullptr);

  // Places the slots. Buttons use the registry's action of their command;
  // menu buttons get popups[slot.popup]; a combo's user choice goes to
  // on_combo.
  void Build(const std::vector<ToolbarSlot>& layout, CommandRegistry& registry,
             const std::map<int, QMenu*>& popups, ComboHandler on_combo);

  int ResourceId() const { return resource_id_; }
  QWidget* Control(int command) const;
  QComboBox* Combo(int command) const;
  QToolButton* Button(int command) const;
  CToolbarLabel* Label(int command) const;
  // The commands in slot order (0 for separators).
  std::vector<int> Commands() const { return order_; }

  // Sets the shown text of a label, menu button or panel button (text only).
  void SetButtonText(int command, const QString& text);
  QString ButtonText(int command) const;
  void SetButtonMenu(int command, QMenu* menu);

  // The tooltip a control shows: the language text of its command.
  QString ToolTipFor(int command) const;
  void SetToolTipLookup(TextLookup lookup) { tooltip_ = std::move(lookup); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Track(int command, QWidget* w);
  int resource_id_;
  std::map<int, QWidget*> controls_;
  std::vector<int> order_;
  TextLookup tooltip_;
};

}  // namespace scope::ui
