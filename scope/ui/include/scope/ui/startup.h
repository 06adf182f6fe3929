// The application's start-up: the document and its model, the main frame,
// a ".spj" named on the command line, the frame's start after it is shown.
//
// Rules: Qt 6 Widgets on `common_appui` (the shared classes keep their
// `appui::` names; the toolbar layouts and the scope's `ScopeToolbarRule` are
// `scope/ui/toolbars.h`); `Qt6::Network` for the single-instance socket.
// Windows reach the model only through `scope::ui::IScopeModel`
// (`ProductModel` over `CProductKLX300`); `ProductOf(IScopeModel*)` gives tests
// the product behind the model.
// Frame and commands:
//   - Commands keep their numeric ids. One `appui::CommandRegistry` holds
//     handler, enable and check rules, refreshed on menu open, after commands
//     and notifications, and every 100 ms.
//   - The frame is the application's `IFrameLink`. `SendToFrame` queues the
//     call and waits on a mutex and condition until the frame has handled it
//     (a call that never runs ends the wait too; Qt's blocking connection
//     waits on a semaphore the thread checker cannot see).
//   - The frame owns `CDeviceThreads` and stops it with an event pump.
//   - Dialog controls carry `controlId`, menu actions their command id in
//     `data()`, toolbar controls `commandId`.
//   - Settings: QSettings("Varoxa Brisolt KLP300", "Brisolt"), group
//     "Settings", keys "ApplicationLook" and "Lanuage", validated on read.
//   - `.spj` is registered at install (`.desktop` + shared-mime-info XML).
//   - The application icon (`BrisoltIcon()`, PNGs in `res/brisolt_icons.qrc`)
//     is set by `RunBrisolt` for every window; the About box shows it at 32 px.
//   - The export path travels as the payload of request 1304.
//   - Save dialogs complete a bare name with the chosen filter's extension
//     (`AskSavePath`, `FrameOptions::save_dialog` for tests).
//   - Menu groups of one choice are radio groups
//     (`appui::CommandRegistry::MakeRadioGroup`).
//   - Message boxes carry the application's name (`appui::MessageCaption`). No
//     application display name is set, so window titles are the program's own.
// Printing:
//   - `CMainFrame::Printer()` is the application's persistent `QPrinter`, set
//     to landscape A4 before every print, quick print and preview.
//   - The view renders the page through `IScopeModel::RenderPrintPage` into a
//     white GDI page mapped MM_ANISOTROPIC at min(printer dpi, 300), one
//     logical unit per screen pixel.
//   - The product draws with `CProduct::DrawForPrint` (everything but the
//     screen's black background and grids), laid out so that its main grid is
//     the print graticule (snapped like the screen grid), then laid out again
//     for the view.
// Dialogs and entries:
//   - Dialogs read trigger settings through `IScopeModel::TriggerValue(mode,
//     TriggerField, index)` (-1 for a missing mode or setting).
//   - The trigger sheet's pages are one row per mode (shown controls, labels,
//     lists with the field they show, hexadecimal entries, baud presets) on
//     named grid controls (`TriggerControl`); what a control posts is its
//     field's request in the trigger table.
//   - The trigger sheet tells the frame of a new Edge source
//     (`CTriggerPropSheet::SetEdgeSourceChosen`) so the toolbar combo follows.
//   - `CMyEdit` (`scope/ui/my_edit.h`) is the numeric entry; its filter and
//     rewrite are the toolkit-free `MyEditRules`. Owners set `decimal` and
//     `unit`, call `SetFormat(MyEditRules::kDigits, "")`, show values with
//     `SetText` and apply on `focusLost` and on Enter (the Enter reaches the
//     owner's `keyPressEvent`, which must accept it or the dialog's default
//     button fires) through the one rule `ApplyTypedEntry`.
//   - Only text the user typed since the last `SetText` is applied, once, and
//     its value is read from the text as typed (`TakeTypedValue`), never from
//     the rounded text the rewrite shows, so a visit posts nothing.
//   - Pasted text goes through the filter (without its blanks, whole or not at
//     all); the rewrite touches only changed text.
//   - The serial-bus baud entry has no completer and sends a typed rate once.
//   - Toolbar combos ignore the wheel unless focused, volts/div always
//     (`GuardComboWheel`).
//   - Toolbar combos, the status bar's connection and clock panes and the
//     pop-up panels keep the layout's widths as least widths and grow to their
//     longest text in the font in use (`control_fit.h`).
// Panels:
//   - Pop-up panels (Math, FFT, Measure, generator `CDlgDDS`, logic `CDLGLA`)
//     are built by `PanelFactories` (`scope/ui/panels.h`, filled in
//     `CMainFrame::BuildPanelFactories`) at every opening, in a borderless
//     `Qt::Popup` under the button that closes on deactivation and deletes its
//     panel.
//   - A panel that needs answers from the data thread holds a `PanelWindow`
//     and passes its `Id()` as lParam. The answers reach it on the UI thread
//     through `CMainFrame::PostToWindow` -> `PostToPanelWindow` and are dropped
//     once it is gone.
//   - Panel messages never block (the pop-up would close under a modal box).
//   - The FFT panel follows the model every 100 ms while open.
// Single instance:
//   - A `.spj` named on the command line while Brisolt runs on the same display
//     is handed to the running program over a local socket per user and
//     display (`single_instance.h`: `$XDG_RUNTIME_DIR/brisolt-instance-<display
//     key>`, the key escaped from DISPLAY and WAYLAND_DISPLAY, else a per-user
//     name in the temporary folder, owner-only; one bounded line).
//   - A start without a document runs on its own.
//   - The running frame reads it with `CMainFrame::OpenDocument` as a start
//     does (product defaults, then the instrument's setup read back while
//     connected).
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class QApplication;
class QIcon;

namespace scope::ui {

class CMainFrame;
class IScopeModel;

// The document: owns the application's instrument model for the whole run.
class CBrisoltDoc {
 public:
  CBrisoltDoc();
  ~CBrisoltDoc();
  IScopeModel* Model() const { return model_.get(); }
  // Loads a ".spj" file into the model; false (with a reason) when it fails.
  bool Open(const QString& path, QString* error);

 private:
  std::unique_ptr<IScopeModel> model_;
};

// The first ".spj" file among the arguments (after the program name), or
// an empty text.
QString DocumentFromArguments(const QStringList& arguments);

// The application icon at every size it is drawn in (16 to 256 pixels),
// from the program's resources.
QIcon BrisoltIcon();

// Loads a ".spj" into the document (a failure is reported in a box and the
// program goes on); nothing for an empty path.
void OpenDocumentInFrame(CBrisoltDoc& doc, CMainFrame& frame, const QString& file);

// Hands a named document to a Brisolt already running for this user on
// this display and ends (a start without a document never does);
// otherwise builds the document and the frame, loads the named document,
// listens for later starts (their documents open here), shows the frame,
// starts it and runs the event loop.
int RunBrisolt(QApplication& app);

}  // namespace scope::ui
