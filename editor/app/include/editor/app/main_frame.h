// The editor's main window: menus, the toolbar with the shape parameters,
// the view, the five-pane status bar, the file commands, printing, the
// download and the settings kept across starts.
//
// Rules: Qt 6 Widgets over `common_appui` and `quennet_core` only (ctest
// `QuennetNeedsNoFunctionLibrary`).
// What it holds:
//   - `CMainFrame`: menus File and About by position for the language keys,
//     Print Ctrl+P; the toolbar: seven shapes, freehand, lines, zoom
//     full/in/out, Download, Default Setup, the four labels and
//     `CMyToolBarSpinCtrl` spin edits, the Samples list.
//   - `CQuennetView` (`QAbstractScrollArea`): the model's scroll hooks drive its
//     horizontal bar.
//   - `CQuennetDoc` paints the screen bitmap without a copy, and prints a white
//     landscape page at min(dpi, 300) mapped MM_ANISOTROPIC, one logical unit
//     per 96-dpi pixel, on the paper chosen last.
//   - `CDlgDownload`: Download is enabled once a LAN address is complete.
//   - Settings: QSettings("Varoxa Quennet New KLX300R", "Quennet"), group
//     "Workspace".
// What holds:
//   - The download's progress box is not modal (the window's menus, toolbar
//     and view are off instead, so its close still arrives); it runs a local
//     event loop until the job's thread ends.
//   - Its Cancel, and a close meanwhile, cancel the job (`DownloadJob::Cancel`,
//     which interrupts the device's link); the download then ends without a
//     result box, and after a close the window closes as soon as the thread
//     ends.
//   - A key the language table lacks shows its built-in English text.
//   - Tests hook message boxes, file choosers and the download dialog through
//     `FrameOptions`.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>
#include <QString>

#include "common/appui/message_box.h"
#include "common/lang/langtable.h"
#include "editor/app/download.h"
#include "editor/core/edit_rules.h"

class QMenu;
class QPrinter;
class QProgressDialog;
class QTimer;

namespace appui {
class AppSettings;
class CAboutDlg;
class CLanguageMenu;
class CMyToolBar;
class CommandRegistry;
class CPrinterController;
class CStatusPanes;
}  // namespace appui

namespace quennet::app {

class CMyToolBarSpinCtrl;
class CQuennetDoc;
class CQuennetView;

// What a file chooser is asked for.
enum class FileChoice { ImportCsv, ExportCsv, ImportArb, ExportArb };

struct FrameOptions {
  // Answers message boxes (tests); empty: real boxes.
  appui::MessageHook message_hook;
  // Chooses a file: the full path, or empty for a cancelled dialog. Empty:
  // the toolkit's file dialog.
  std::function<QString(FileChoice)> choose_file;
  // Runs the download dialog: true for Download. Empty: a modal dialog.
  std::function<bool(CDlgDownload&)> run_download_dialog;
  // The folder of the language files; empty: the program's own.
  QString language_folder;
};

inline constexpr const char* kFrameTitle = "Arbitrary Function Generator - Quennet Ver1.0.0.1";
inline constexpr int kStatusFirstPane = 105;
inline constexpr int kCursorPaneWidth = 150;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(FrameOptions options = {}, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // The set-up after the window is shown: the stored values into the model
  // and the edits, the language menu and the current language.
  void InitAfterShow();

  CQuennetDoc& Document() { return *doc_; }
  CProduct& Product();
  CQuennetView* View() const { return view_; }
  appui::CommandRegistry& Commands() { return *registry_; }
  appui::CMyToolBar* ToolBar() const { return toolbar_; }
  CMyToolBarSpinCtrl* Spin(SpinField field) const;
  appui::CStatusPanes& StatusPanes() { return *panes_; }
  CLanguageTable& LanguageTable() { return table_; }
  appui::CLanguageMenu& LanguageMenu() { return *language_menu_; }
  QMenu* FileMenu() const { return file_menu_; }
  QMenu* AboutMenu() const { return about_menu_; }

  // Runs a command as the menu or the toolbar would; false when it is
  // unknown or disabled.
  bool Execute(int command);
  // The spin edits' two handlers: a typed entry (Enter or focus loss) and an
  // up-down step.
  void OnSpinEntered(int command, const QString& text);
  void OnSpinStepped(int command, int steps);
  // Prints the waveform page on a printer that is set up already.
  bool PrintTo(QPrinter* printer);
  // The Print command: the print dialog, then the page; a print that did
  // not complete is reported.
  void Print();
  // The kept printer settings of Print, Print Preview and Print Setup.
  appui::CPrinterController& Printing() { return *printer_; }
  // The download thread while a download runs (tests wait on it).
  bool DownloadRunning() const { return job_.Running(); }
  // The download's progress box while it shows, else null.
  QProgressDialog* DownloadProgress() const { return progress_; }
  // The six values written on destruction (also called by it).
  void SaveSettings();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  void RegisterCommands();
  void Relabel();
  void ShowSpinValues();
  // The cursor's reading in the status bar's second pane, which grows to
  // the longest reading (at least its layout width).
  void ShowCursorText(const QString& text);
  void FitCursorPane();
  void ModelChanged();
  void ChooseShape(int type);
  void ImportFile(bool arb);
  void ExportFile(bool arb);
  void Download();
  QString ChooseFile(FileChoice choice);
  // A box with the information icon (what was done), and one with the
  // warning icon (a refusal or a failure).
  void Message(const QString& text);
  void Warning(const QString& text);
  QString Text(int id) const;
  // A file error's reason line: the program's own refusal of a folder, a
  // pipe or a device in the current language; the system's reason as given.
  QString FileReasonText(const std::string& reason) const;

  FrameOptions options_;
  CLanguageTable table_{LanguageProgram::Editor};
  std::unique_ptr<CQuennetDoc> doc_;
  std::unique_ptr<appui::CommandRegistry> registry_;
  std::unique_ptr<appui::AppSettings> settings_;
  std::unique_ptr<appui::CLanguageMenu> language_menu_;
  std::unique_ptr<appui::CPrinterController> printer_;
  std::unique_ptr<appui::CStatusPanes> panes_;
  CQuennetView* view_ = nullptr;
  appui::CMyToolBar* toolbar_ = nullptr;
  CMyToolBarSpinCtrl* spins_[4] = {};
  QMenu* file_menu_ = nullptr;
  QMenu* about_menu_ = nullptr;
  QMenu* look_menu_ = nullptr;
  QMenu* lang_menu_ = nullptr;
  QTimer* clock_ = nullptr;
  QTimer* refresh_ = nullptr;
  int look_ = 210;
  DownloadJob job_;
  // The progress box's text for a download stage (1 looking, 2 writing).
  void ShowDownloadStage(int stage);
  // The progress box's Cancel (and a close meanwhile): interrupts the link;
  // the download ends without a result box.
  void CancelDownload();
  // The menu bar, the toolbar and the view, off while a download runs.
  void SetControlsEnabled(bool on);
  QProgressDialog* progress_ = nullptr;
  bool close_after_download_ = false;
  bool saved_ = false;
};

}  // namespace quennet::app
