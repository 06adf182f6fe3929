// The toolbar base both programs build their toolbars on, and its own
// controls.
//
// A program's layout table says, slot by slot, which kind of control stands
// for each command: a menu button (button part runs the command, the arrow opens a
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
#include <QIcon>
#include <QToolBar>
#include <QWidget>

class QMenu;
class QToolButton;

namespace appui {

class CommandRegistry;

enum class SlotKind { Separator, MenuButton, Combo, ColorCombo, PanelButton, Label, Button };

struct ToolbarSlot {
  SlotKind kind;
  int command;       // 0 for a separator
  int width;         // combos only
  const char* text;  // shown text of menu buttons, panel buttons and labels
  int popup;         // menu buttons: the popup (1-5) of the toolbar menu
};

// What a program's toolbar shows for its commands: the face of a plain
// button (a short text, or a picture when one is given) and the swatch
// colour of a label (COLORREF; -1 draws the label as plain text). Each
// program keys the rule on its own command ids (the scope's channel ids are
// the editor's shape commands). An empty function gives no text, no picture
// and plain-text labels.
struct ToolbarRule {
  std::function<QString(int command)> button_text;
  std::function<QIcon(int command)> button_icon;
  std::function<std::int64_t(int command)> label_swatch;
};

// A text label with an optional coloured swatch behind it (the toolbar sets
// it from its rule; the constructor's colour never shows). It never looks
// disabled.
class CToolbarLabel : public QWidget {
  Q_OBJECT
 public:
  CToolbarLabel(int command, const QString& text, std::uint32_t colour, QWidget* parent = nullptr);
  int Command() const { return command_; }
  QString Text() const { return text_; }
  void SetText(const QString& text);
  // COLORREF of the swatch, or -1 (the default) for plain text.
  void SetSwatch(std::int64_t swatch);
  std::int64_t Swatch() const { return swatch_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  int command_;
  QString text_;
  std::int64_t swatch_ = -1;
};

// A drop-down list drawn in its own colours while enabled: background
// (COLORREF, default 0x1E1E1E) and text; its list shows the entries in the
// text colour on black. A disabled combo is drawn in the look's disabled
// colours, like every other combo, and follows a change of the look.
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

  CMyToolBar(int resource_id, const QString& title, QWidget* parent = nullptr, ToolbarRule rule = {});

  // Places the slots. Buttons use the registry's action of their command,
  // with the rule's face when the action has no text of its own; labels take
  // the rule's swatch; menu buttons get popups[slot.popup]; a combo's user
  // choice goes to on_combo.
  void Build(const std::vector<ToolbarSlot>& layout, CommandRegistry& registry, const std::map<int, QMenu*>& popups,
             ComboHandler on_combo);
  // Appends a control of the program's own (a spin edit) for a command: it is
  // found by Control() and shows the command's tooltip.
  void AddControl(int command, QWidget* control);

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
  ToolbarRule rule_;
  std::map<int, QWidget*> controls_;
  std::vector<int> order_;
  TextLookup tooltip_;
};

}  // namespace appui
