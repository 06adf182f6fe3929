// The command registry shared by both programs.
//
// Every menu item, toolbar button and toolbar combo keeps its numeric
// identifier: the language table keys its tooltips and labels by it and the
// update rules are written against it. The registry maps an identifier to its
// handler and to its enable and check rules; Refresh() applies the rules to
// the identifier's action and bound widgets (menus call it when they open,
// the frame after every state change).
//
// Rules: `common_appui` is the Qt layer both programs share, namespace
// `appui`, a library of its own with its own moc output.
// It links Qt, `common_lang`, `common_format`, `common_transport` (for the one
// dotted-IPv4 check) and `platform_profile`; no part of either program, no
// worker, none of the three libraries.
// What it holds:
//   - `CommandRegistry` (`common/appui/commands.h`) and the translation
//     adapters (`qt_lang.h`).
//   - `toolbars.h`: the toolbar base `CMyToolBar` with `CToolbarLabel` and
//     `CMyToolBarComboBoxButton`. A program's `ToolbarRule` gives button
//     faces, texts or pictures, and label swatches, keyed on its own command
//     ids; `AddControl` adds a program's own controls.
//   - The looks 205-219 (`looks.h`).
//   - `AppSettings` (organisation, application, group; reads validated against
//     a range) (`settings.h`).
//   - `CLanguageMenu` with the program's default-language command, and
//     `SetUpLanguageTable` (`language_menu.h`).
//   - `CAboutDlg` with the program's text (`about_box.h`).
//   - `HelpFilePath` and `OpenHelp` (`help.h`): each program's HTML guide below
//     `<bin>/../share/<program>/help`.
//   - `ShowMessage`/`ShowWarning` with a `MessageHook` for tests
//     (`message_box.h`).
//   - `status_bar.h`: `CStatusPanes` (five panes named after the program's
//     indicator ids; the clock pane grows to hold any time in its font) and
//     `FormatClockText`.
//   - The text-fit rules for combos and labels (`control_fit.h`).
//   - `CAddressEdit` over the transport's dotted-IPv4 check
//     (`address_field.h`).
//   - `CPrinterController` (`printer.h`): one kept `QPrinter`, landscape before
//     every print, quick print and preview, and A4 too unless it keeps the
//     chosen paper.
//   - `common_appui_testing` is the UI tests' `main()` (offscreen platform,
//     temporary settings and caches).
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace appui {

class CommandRegistry : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void()>;
  using EnableRule = std::function<bool()>;
  // nullopt: the command carries no check mark.
  using CheckRule = std::function<std::optional<bool>()>;

  explicit CommandRegistry(QObject* parent = nullptr);

  // Registers (or replaces) a command; returns its action, whose data() is
  // the identifier. No rule: always enabled, never checked.
  QAction* Add(int id, Handler handler, EnableRule enabled = {}, CheckRule checked = {});
  QAction* Action(int id) const;
  bool Has(int id) const { return entries_.count(id) != 0; }
  // A widget (a toolbar combo or button) that follows the command's enable rule.
  void Bind(int id, QWidget* widget);
  // Makes the registered, checkable commands one exclusive group: menus
  // show their marks as radio marks. Their check rules still decide which
  // one carries it.
  void MakeRadioGroup(std::span<const int> ids);
  void MakeRadioGroup(std::initializer_list<int> ids) { MakeRadioGroup(std::span<const int>(ids.begin(), ids.size())); }

  bool IsEnabled(int id) const;
  std::optional<bool> IsChecked(int id) const;
  // Runs the handler when the command exists and is enabled; false otherwise.
  bool Execute(int id);

  // Applies every rule to its action and bound widgets.
  void Refresh();
  void Refresh(int id);

 private:
  struct Entry {
    QAction* action = nullptr;
    Handler handler;
    EnableRule enabled;
    CheckRule checked;
    std::vector<QPointer<QWidget>> widgets;
  };
  std::map<int, Entry> entries_;
};

}  // namespace appui
