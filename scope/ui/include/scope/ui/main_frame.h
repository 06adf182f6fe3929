// The scope application's main window: menu bar, the vertical and trigger
// toolbars, the five-pane status bar, the connection-state (100 ms) and clock
// (500 ms) timers, the language table and language menu, the command handlers
// and the notifications from the worker threads.
//
// The frame is the application's IFrameLink. Requests to the worker threads
// go through the worker link that StartDeviceThreads installs (the link
// engine's hook); without one they are dropped and their payloads freed.
// Notifications posted from any thread are handled on the frame's thread.
// The USB hot-plug handling is in main_frame_hotplug.cpp, the printing in
// main_frame_print.cpp.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QDateTime>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <common/appui/language_menu.h>
#include <common/appui/message_box.h>
#include <common/appui/printer.h>
#include <common/appui/status_bar.h>
#include <common/lang/langtable.h>
#include <platform/devnotify/devnotify.h>
#include <scope/messages/frame_link.h>
#include <scope/model/core/timebase_mode.h>

#include "scope/ui/commands.h"
#include "scope/ui/panels.h"
#include "scope/ui/toolbars.h"

class QLabel;
class QMenu;
class QPrintPreviewDialog;
class QPrinter;
class QTimer;

namespace scope::ui {

class CDialogPopup;
class IScopeModel;
class CBrisoltView;
class DeviceWorkers;

// The colour of the connection pane's text on the status bar's background:
// dark on a light bar, light on a dark one.
QColor ConnectionTextColor(bool connected, const QColor& background);

// What a save dialog gave: the typed path and the chosen filter's text.
struct SaveChoice {
  QString path;
  QString filter;
};

// The extension a save filter names ("PNG File(*.png)" gives "png"), or an
// empty text.
QString FilterExtension(const QString& filter);
// A typed save path as the program completes it: a name whose extension is
// one of `kept` (compared without case; "*" keeps every extension) stays as
// typed; any other name gets the chosen filter's extension (the first
// filter's when the chosen one names none). "shot" with "PNG File(*.png)"
// gives "shot.png"; "shot.jpeg" stays when "jpeg" is kept.
QString PathWithFilterExtension(const QString& path, const QStringList& filters, const QString& chosen,
                                const QStringList& kept);
// As above, keeping the filters' own extensions.
QString PathWithFilterExtension(const QString& path, const QStringList& filters, const QString& chosen);

struct FrameOptions {
  // Folder of the "*.lug" files; empty: "language" beside the program.
  std::string language_folder;
  // The built-in file's path; empty: the file the table writes at start.
  std::string default_language_file;
  // Local time for the clock pane.
  std::function<QDateTime()> clock;
  // Message boxes: text and whether a Yes/No answer is asked; returns Yes.
  // Empty: a real message box.
  appui::MessageHook message;
  // Starts no timers (tests drive them).
  bool start_timers = true;
  // Starts no worker threads (tests record the requests instead).
  bool start_device_threads = true;
  // USB hot-plug: the device watcher the frame registers at creation (empty:
  // the libusb watcher); with watch_usb_devices false none is registered.
  std::function<std::unique_ptr<plat::IDeviceWatcher>()> device_watcher;
  bool watch_usb_devices = true;
  // The wait between an instrument's arrival and the connect request.
  int hotplug_connect_delay_ms = 2500;
  // Save dialogs (image, export, document): the title, the suggested name
  // and the filters give the typed path and the chosen filter, nothing for
  // Cancel. Empty: the real dialog.
  std::function<std::optional<SaveChoice>(const QString& title, const QString& name, const QStringList& filters)>
      save_dialog;
};

class CMainFrame : public QMainWindow, public IFrameLink {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 1258;
  static constexpr int kMinHeight = 700;
  static constexpr const char* kTitle = "KLX300 Ver1.0.2";
  // The least widths of the status bar's connection and clock panes.
  static constexpr int kConnectionPaneWidth = 150;
  static constexpr int kClockPaneWidth = 100;
  // The main frame's identity in messages (the product's notify window).
  static constexpr plat::WindowId kWindowId = 1;

  explicit CMainFrame(FrameOptions options = {}, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Start-up after the window is shown: bind the model (may be null), build
  // the language menu, apply the saved language, start the worker threads,
  // fill the combos.
  void InitAfterShow(IScopeModel* model);
  IScopeModel* Model() const { return model_; }

  // Starts the link engine's two worker threads over the bound model and
  // installs the link through which requests reach them; StopDeviceThreads
  // runs their close sequence (the frame's close handler calls it).
  void StartDeviceThreads();
  void StopDeviceThreads();
  void SetWorkerLink(IFrameLink* workers) { workers_ = workers; }

  // IFrameLink.
  bool PostToCommThread(plat::Message msg) override;
  bool PostToDataThread(plat::Message msg) override;
  bool PostToFrame(plat::Message msg) override;
  void SendToFrame(plat::Message msg) override;
  bool PostToWindow(plat::WindowId window, plat::Message msg) override;

  // Notification handlers (frame thread). While the frame closes only the
  // sent not-connected notification is handled (its box shows); posted ones
  // are dropped, so nothing the close itself cut short opens a box.
  void HandleFrameMessage(const plat::Message& msg);

  // The close: a close asked for while one of the frame's boxes is up waits
  // until the box is answered (the box's loop sits below it, and what the
  // close waits for may wait for the box); a close asked for while one is
  // under way is left to that one.
  enum class CloseState { Open, Closing, Closed };
  CloseState CloseProgress() const { return close_state_; }
  bool ClosePending() const { return close_pending_; }

  // USB hot-plug (frame thread). A device-interface arrival or removal whose
  // name carries the hot-plug identifier is looked up in the device
  // database; the instrument's arrival asks the communication thread to
  // connect over USB after a wait (a timer: the frame is not held up), its
  // removal to drop a USB link. Returns true in every case.
  bool OnDeviceChange(std::uint32_t event, const plat::DeviceInterfaceBroadcast* record);
  void HandleUsbDeviceEvent(const plat::DeviceInterfaceBroadcast& record, std::uint32_t event);
  // "VID_xxxx&PID_yyyy", read from the settings at creation.
  const std::string& HotPlugDeviceIdentifier() const { return hotplug_id_; }
  // False when no device notifications could be registered.
  bool WatchesUsbDevices() const { return device_watcher_ != nullptr; }

  // Language.
  CLanguageTable& LanguageTable() { return table_; }
  std::string GetLanguageString(int id) const { return table_.GetText(id); }
  void BuildLanguageMenu();
  void SetLanguage(int index);
  void RelabelToolbars();
  void TranslateChannelMenu(QMenu* menu);

  // Combos.
  void FillVoltDivCombo(int ch, bool rebuild);
  void FillCouplingCombo(int ch, bool rebuild);
  void FillProbeCombo(int ch, bool rebuild);
  void FillChannelCombos();
  void FillTimebaseCombo();
  void FillSweepCombo();
  void FillMathOperatorCombo();
  void FillEdgeSourceCombo();
  void FillCursorSourceCombo();

  // Status bar and timers.
  void UpdateConnectionStatus();
  void UpdateClock();
  QString PaneText(int pane) const;
  QColor PaneTextColor(int pane) const;
  bool ShowsConnectedIcon() const { return connected_icon_; }

  // Looks 205-219.
  void OnApplicationLook(int id);
  int Look() const { return look_; }

  appui::CommandRegistry& Commands() { return registry_; }
  appui::CMyToolBar* VerticalToolBar() const { return vertical_; }
  appui::CMyToolBar* TriggerToolBar() const { return trigger_; }
  QMenu* LanguageMenu() const { return language_.Menu(); }
  QMenu* ChannelPopup(int ch) const;
  CBrisoltView* View() const { return view_; }
  int LastMemoryDepth() const { return memory_depth_; }
  // The document's file: set when a document was opened or first saved.
  void SetDocumentPath(const QString& path) { document_path_ = path; }
  // After a document was read into the running model: the combos, the
  // command states and the view show its channels.
  void ShowOpenedDocument();
  // A ".spj" handed to the running program: read into the bound model as a
  // start with it reads it, so the screen, the measurements and the
  // instrument agree: the product defaults go over what they set and, while
  // connected, the instrument's setup is read back over the rest (nothing is
  // sent to the instrument). A file that cannot be read is reported in a
  // box and changes nothing. Returns whether it was read.
  bool OpenDocument(const QString& path);
  QString DocumentPath() const { return document_path_; }
  // Saves the document (Ctrl+S), asking for a name the first time.
  bool SaveDocument();

  // The application's printer settings, kept for later prints (made on
  // first use). Every print, quick print and preview first sets them to
  // landscape A4; the print dialog may change them for that print.
  QPrinter* Printer() { return printer_.Printer(); }
  // The print preview while it is showing, else null.
  QPrintPreviewDialog* PrintPreview() const { return printer_.PreviewDialog(); }

  // The pop-up panels of the Math, Measure, DDS and LA buttons: the
  // factories that build each panel at every opening, and the open pop-up
  // (null when none is open). OpenPanel opens the pop-up of one of these
  // commands under its toolbar button; nothing when the button is disabled.
  PanelFactories& Panels() { return panels_; }
  CDialogPopup* OpenPanel(int command);
  CDialogPopup* OpenPopup() const;

  // A combo choice as the toolbar reports it.
  void OnComboChosen(int command, int index);
  // The memory-depth result text as the dialog returns it.
  void ApplyMemoryDepthText(const std::string& text);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // The frame as the worker threads' calls see it (null once it is gone);
  // set on the frame's own thread before any worker starts.
  QPointer<CMainFrame> self_;

  void BuildMenus();
  void BuildToolbars();
  void GuardToolbarWheels();
  void FitStatusPanes();
  void BuildStatusBar();
  // The link icons in the look's colours, the current one shown.
  void MakeLinkIcons();
  void RegisterCommands();
  // The print commands (main_frame_print.cpp).
  void RegisterPrintCommands();
  // The device watcher (main_frame_hotplug.cpp).
  void RegisterDeviceNotification();
  void BuildPanelFactories();
  bool Message(const QString& text, bool ask);
  // A box with the exclamation icon.
  void Warn(const QString& text);
  // After one of the frame's boxes was answered: a close asked for while it
  // was up is carried out now, from the event loop.
  void CloseIfAskedDuringBox();
  void Post(bool comm, ScopeMessageId id, std::uint64_t w, std::int64_t l);
  void ToggleFullScreen();
  void OnConnect();
  void OnExportData();
  void OnSaveImage(bool inverse);
  // A save dialog's path, completed with the chosen filter's extension
  // unless its own is one of `kept` (see PathWithFilterExtension; empty:
  // the filters' extensions); empty for Cancel or when a completed name
  // that exists is not to be replaced.
  QString AskSavePath(const QString& title, const QString& name, const QStringList& filters,
                      const QStringList& kept = {});
  void OnMemoryDepth();
  void OnTimeMode(TimebaseMode mode);
  void RelabelView();
  // The page on the printer; false when it could not be painted.
  bool PrintPage(QPrinter* printer);
  // Says so when a print did not complete.
  void ReportPrint(appui::PrintResult result, bool painted);
  // Ends the print preview if one is showing; false when none is.
  bool EndPrintPreview();

  FrameOptions options_;
  appui::CommandRegistry registry_;
  CLanguageTable table_;
  appui::CLanguageMenu language_;
  IScopeModel* model_ = nullptr;
  IFrameLink* workers_ = nullptr;
  std::unique_ptr<DeviceWorkers> device_workers_;
  appui::CMyToolBar* vertical_ = nullptr;
  appui::CMyToolBar* trigger_ = nullptr;
  QMenu* channel_popups_[4] = {};
  QMenu* trigger_popup_ = nullptr;
  std::unique_ptr<appui::CStatusPanes> panes_;
  QPixmap icon_connected_, icon_disconnected_;
  bool connected_icon_ = false;
  QTimer* status_timer_ = nullptr;
  QTimer* clock_timer_ = nullptr;
  CBrisoltView* view_ = nullptr;
  int look_ = appui::kLookDefault;
  int memory_depth_ = 0;
  QString document_path_;
  appui::CPrinterController printer_;
  std::string hotplug_id_;
  std::unique_ptr<plat::IDeviceWatcher> device_watcher_;
  PanelFactories panels_;
  QPointer<CDialogPopup> popup_;
  CloseState close_state_ = CloseState::Open;
  int boxes_up_ = 0;  // the frame's boxes now open (nested ones count each)
  bool close_pending_ = false;
};

}  // namespace scope::ui
