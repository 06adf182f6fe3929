/*
 * Builds and runs the scope's main window: menus, two toolbars and a status bar whose items all
 * act through one command registry, a central view, and the link other threads use to reach the
 * frame. The model arrives after the window is shown (InitAfterShow), which starts the device
 * workers and fills the toolbar combos. From then on user choices are posted to the communication
 * or data thread, and the workers' replies come back as frame messages that reselect combos and
 * refresh the registry. Closing moves close_state_ from Open through Closing to Closed, stopping
 * the workers first, and waits while one of the frame's message boxes is up.
 */
#include "scope/ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <common/format/numtext.h>

#include <common/appui/help.h>
#include <common/appui/ui_thread_calls.h>

#include "common/appui/control_fit.h"
#include "common/appui/qt_lang.h"
#include "scope/ui/added_texts.h"
#include "scope/ui/app_settings.h"
#include "scope/ui/combo_wheel.h"
#include "scope/ui/dialogs.h"
#include "scope/ui/main_view.h"
#include "scope/ui/model_access.h"
#include "scope/ui/panel_bar.h"
#include "scope/ui/panel_dds.h"
#include "scope/ui/panel_fft.h"
#include "scope/ui/panel_la.h"
#include "scope/ui/panel_math.h"
#include "scope/ui/panel_measure.h"
#include "scope/ui/product_model.h"
#include "scope/ui/toolbars.h"
#include "scope/ui/trigger_sheet.h"

namespace scope::ui {
namespace {

// The look menu's items in the menu's order; one exclusive group.
struct LookItem {
  int id;
  const char* label;
};
// The look menu's order, which is not id order. The look radio group is built from these same ids.
constexpr LookItem kLookItems[] = {{210, "&Default Style"}, {209, "&Gray Style"},   {215, "&Blue Style"},
                                   {216, "B&lack Style"},   {217, "&Silver Style"}, {218, "&Aqua Style"}};

// The rings in the status bar's text colour, so they show in every look.
QPixmap LinkIcon(bool connected, const QColor& ring) {
  // On a transparent ground: the status bar's own colour shows around it.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(ring, 2));
  // Two 6 by 6 rounded squares side by side, at x 2 and x 8, meet in the middle. When there is no
  // connection a red diagonal from lower left to upper right crosses both.
  p.drawRoundedRect(QRect(2, 5, 6, 6), 2, 2);
  p.drawRoundedRect(QRect(8, 5, 6, 6), 2, 2);
  if (!connected) {
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(3, 13, 13, 3);
  }
  return pm;
}

// Wraps a state as the optional check value that the registry's check callbacks return.
std::optional<bool> Check(bool v) { return v; }

}  // namespace

CMainFrame::CMainFrame(FrameOptions options, QWidget* parent)
    : QMainWindow(parent),
      options_(std::move(options)),
      table_(LanguageProgram::Scope),
      language_(table_, registry_, cmd::kLanguageDefault, WriteLanguageIndex, [this] {
        RelabelToolbars();
        RelabelView();
      }) {
  // The queue of calls from other threads is made here, before any of them.
  appui::UiThreadCalls::Instance();
  // self_ is what the guarded pointers in PostToFrame and SendToFrame are built from, so a call
  // that arrives after the frame has gone finds it null and does nothing.
  self_ = this;
  setWindowTitle(QString::fromLatin1(kTitle));
  setMinimumSize(kMinWidth, kMinHeight);
  setAcceptDrops(false);
  setContextMenuPolicy(Qt::NoContextMenu);  // no pane menu, no customisation
  // The saved look is read here and applied once the status bar exists, at OnApplicationLook
  // below.
  look_ = ReadApplicationLook();
  hotplug_id_ = ReadHotPlugDeviceIdentifier();

  // The order matters. Menus and toolbars take their actions from the registry, so commands come
  // first. BuildToolbars uses the channel and trigger pop-up menus that BuildMenus makes. The
  // status bar's panes must exist before OnApplicationLook redraws the link icons into them.
  RegisterCommands();
  BuildPanelFactories();
  BuildMenus();
  BuildToolbars();
  BuildStatusBar();

  view_ = new CBrisoltView(this);
  setCentralWidget(view_);
  // The view's context-menu commands run through the same registry as the menus and toolbars, with
  // the same enable rules.
  connect(view_, &CBrisoltView::contextCommand, this, [this](int id) { registry_.Execute(id); });

  OnApplicationLook(look_);

  // Language table: the built-in file, the language files, the saved index.
  // A language folder the finder cannot walk whole is reported in a box.
  table_.FileFinder().SetMessageHandler([this](const std::string& text) { Warn(appui::ToQ(text)); });
  appui::SetUpLanguageTable(table_, LanguageProgram::Scope, options_.language_folder, options_.default_language_file,
                            ReadLanguageIndex());
  // The table and the frame become the program-wide language table and frame link; the destructor
  // clears both.
  SetMainLanguageTable(&table_);
  SetAppFrameLink(this);

  status_timer_ = new QTimer(this);
  status_timer_->setInterval(100);
  connect(status_timer_, &QTimer::timeout, this, [this] {
    UpdateConnectionStatus();
    registry_.Refresh();  // toolbar buttons follow the model as in an idle loop
  });
  clock_timer_ = new QTimer(this);
  clock_timer_->setInterval(500);
  connect(clock_timer_, &QTimer::timeout, this, &CMainFrame::UpdateClock);
  // With start_timers off the timers exist but never run, so the status pane and clock change only
  // when they are updated directly, for example by InitAfterShow.
  if (options_.start_timers) {
    status_timer_->start();
    clock_timer_->start();
  }

  // These three keys run the same commands as the menu entries, so the registry's enable rules
  // apply to them as well.
  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), this, [this] { registry_.Execute(cmd::kConnect); });
  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this, [this] { registry_.Execute(cmd::kSave); });
  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this, [this] { registry_.Execute(cmd::kPrint); });

  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect avail = s->availableGeometry();
    // The window is 1400 by 860, or the available area if that is smaller, and never below the
    // minimum size. A 1280 by 720 area gives 1280 by 720 when the minimums allow; the window is
    // then centred in it.
    resize(std::max(kMinWidth, std::min(avail.width(), 1400)), std::max(kMinHeight, std::min(avail.height(), 860)));
    move(avail.center() - rect().center());
  }

  // Device notifications are registered last, once everything they might reach exists.
  RegisterDeviceNotification();
}

CMainFrame::~CMainFrame() {
  // No notification may arrive while the frame goes.
  if (device_watcher_) device_watcher_->Unregister();
  device_watcher_.reset();
  // A frame going without its close shows nothing posted while it stops.
  if (close_state_ == CloseState::Open) close_state_ = CloseState::Closing;
  StopDeviceThreads();
  // The program-wide link is cleared only if it still points at this frame, so another frame's
  // link stays.
  if (AppFrameLink() == this) SetAppFrameLink(nullptr);
  SetMainLanguageTable(nullptr);
}

// ------------------------------------------------------------------ start-up

void CMainFrame::InitAfterShow(IScopeModel* model) {
  // The model may be null: the view then stays empty and the model-dependent combos are left
  // unfilled.
  model_ = model;
  view_->SetModel(model);
  if (model_ != nullptr) {
    // The model is pointed at the frame's window id and reset to its defaults before anything
    // reads it.
    model_->SetNotifyWindow(kWindowId);
    model_->ResetDefaults();
  }
  BuildLanguageMenu();
  // The language is applied only once its menu exists. The relabelling callback given to language_
  // then finds the model already set.
  SetLanguage(table_.GetCurrentIndex());
  StartDeviceThreads();
  FillChannelCombos();
  if (model_ != nullptr) {
    FillSweepCombo();
    FillEdgeSourceCombo();
    FillCursorSourceCombo();
  }
  // The connection pane and clock are shown at once, even when the timers are not running.
  UpdateConnectionStatus();
  UpdateClock();
  registry_.Refresh();
}

bool CMainFrame::OpenDocument(const QString& path) {
  if (model_ == nullptr || path.isEmpty()) return false;
  QString error;
  if (!LoadDocumentFile(model_, path, &error)) {
    // The reader changes the model only once the whole file is good.
    Message(DocumentNotOpenedMessage(path, error), false);
    return false;
  }
  // The path is kept only on success, so after a failed open Save still writes to the previous
  // document.
  document_path_ = path;
  // As at a start with the file: the product defaults, then the
  // instrument's setup read back over the loaded settings.
  model_->ResetDefaults();
  // The setup is read back only when connected; offline, the loaded settings stand as they are.
  if (model_->Connected()) Post(true, ScopeMessageId::ReadSetup, 0, 0);
  ShowOpenedDocument();
  return true;
}

void CMainFrame::ShowOpenedDocument() {
  // Every combo shows what the model now holds: the channels read and reset,
  // and what the document leaves alone (the math operator, the sweep, the
  // cursors' channel) as it was. The math combo's start-up "OFF" would hide
  // an FFT that stays drawn.
  FillChannelCombos();
  if (model_ != nullptr) {
    // FillChannelCombos has just reset the math operator to OFF through FillMathOperatorCombo, so
    // the model's operator is selected again here.
    appui::SelectComboIndex(vertical_->Combo(cmd::kMathOperator), model_->MathOperator());
    FillSweepCombo();
    FillEdgeSourceCombo();
    FillCursorSourceCombo();
    // FillCursorSourceCombo always selects index 0, so the model's cursor channel is restored
    // here.
    appui::SelectComboIndex(trigger_->Combo(cmd::kCursorSource), model_->CursorSource());
  }
  registry_.Refresh();
  if (view_ != nullptr) view_->update();
}

void CMainFrame::StartDeviceThreads() {
  // This runs once. With the option off, with workers already running, or with no model, nothing
  // happens.
  if (!options_.start_device_threads || device_workers_ || model_ == nullptr) return;
  // The data thread asks for a redraw of the view; the paint happens here.
  QPointer<CBrisoltView> view = view_;
  device_workers_ = StartDeviceWorkers(model_, *this, [view] {
    appui::PostToUiThread([view] {
      if (view) view->update();
    });
  });
  // The link is set only if the workers actually started.
  if (device_workers_) SetWorkerLink(device_workers_->Link());
}

void CMainFrame::StopDeviceThreads() {
  if (!device_workers_) return;
  // While waiting, what the workers send to the frame is still served (the
  // not-connected box shows and takes the user's answer); clicks and keys
  // for the frame wait until the close is done.
  device_workers_->Stop([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10); });
  // The link is cleared before the workers are freed, so nothing can post through it to workers
  // that no longer exist.
  SetWorkerLink(nullptr);
  device_workers_.reset();
}

// ------------------------------------------------------------------ IFrameLink

bool CMainFrame::PostToCommThread(plat::Message msg) {
  // False when there is no worker link or when the link refuses the message.
  return workers_ != nullptr && workers_->PostToCommThread(std::move(msg));
}

bool CMainFrame::PostToDataThread(plat::Message msg) {
  return workers_ != nullptr && workers_->PostToDataThread(std::move(msg));
}

bool CMainFrame::PostToFrame(plat::Message msg) {
  // The message is moved into a shared pointer that the queued call owns. The call is handled
  // later on the UI thread, and only if the frame still exists.
  auto held = std::make_shared<plat::Message>(std::move(msg));
  const QPointer<CMainFrame> self = self_;
  return appui::PostToUiThread([self, held] {
    if (CMainFrame* frame = self.data()) frame->HandleFrameMessage(*held);
  });
}

void CMainFrame::SendToFrame(plat::Message msg) {
  // On the frame's own thread the message is handled at once. Posting it and then waiting would
  // block the very loop that has to run it.
  if (QThread::currentThread() == thread()) {
    HandleFrameMessage(msg);
    return;
  }
  // The sender waits until the frame has handled the message, or is gone.
  struct Wait {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
  };
  auto wait = std::make_shared<Wait>();
  auto held = std::make_shared<plat::Message>(std::move(msg));
  const QPointer<CMainFrame> self = self_;
  const bool posted = appui::PostToUiThread([self, held, wait] {
    if (CMainFrame* frame = self.data()) frame->HandleFrameMessage(*held);
    {
      const std::lock_guard<std::mutex> lock(wait->mutex);
      wait->done = true;
    }
    wait->done_cv.notify_all();
  });
  // If the call cannot be queued, the sender carries on at once and the message is never handled.
  if (!posted) return;
  std::unique_lock<std::mutex> lock(wait->mutex);
  // The flag is set under the mutex before the notify, so a handler that finishes before the wait
  // begins is not missed.
  wait->done_cv.wait(lock, [&] { return wait->done; });
}

bool CMainFrame::PostToWindow(plat::WindowId window, plat::Message msg) {
  return PostToPanelWindow(window, std::move(msg));
}

void CMainFrame::Post(bool comm, ScopeMessageId id, std::uint64_t w, std::int64_t l) {
  // comm true sends to the communication thread, false to the data thread; a refused post is
  // ignored.
  plat::Message m(ToUint(id), w, l);
  if (comm)
    PostToCommThread(std::move(m));
  else
    PostToDataThread(std::move(m));
}

// ------------------------------------------------------------------ notifications

void CMainFrame::HandleFrameMessage(const plat::Message& msg) {
  // While closing, an export's or capture's outcome that the close cut short
  // is not shown; the sent failed-connect box is, since its sender waits.
  if (close_state_ != CloseState::Open && static_cast<ScopeMessageId>(msg.id) != ScopeMessageId::DeviceNotConnected)
    return;
  // For channel messages wParam carries the channel index.
  const int ch = static_cast<int>(msg.wParam);
  switch (static_cast<ScopeMessageId>(msg.id)) {
    case ScopeMessageId::SetVoltDiv:
      // A non-zero lParam means the volts/div texts themselves changed, so the list is rebuilt
      // before the reselect.
      FillVoltDivCombo(ch, msg.lParam != 0);
      break;
    case ScopeMessageId::SetCoupling:
      // The coupling and probe lists only reselect; their texts stay.
      FillCouplingCombo(ch, false);
      break;
    case ScopeMessageId::SetProbe:
      FillProbeCombo(ch, false);
      FillVoltDivCombo(ch, true);  // the volts/div texts carry the probe factor
      break;
    case ScopeMessageId::SetTimebase:
      if (model_) appui::SelectComboIndex(trigger_->Combo(cmd::kTimebase), model_->TimebaseIndex());
      break;
    case ScopeMessageId::SetTrigSweep:
      if (model_) appui::SelectComboIndex(trigger_->Combo(cmd::kTriggerSweep), model_->TriggerSweep());
      break;
    case ScopeMessageId::SetTrigEdgeSource:
      if (model_)
        appui::SelectComboIndex(trigger_->Combo(cmd::kEdgeSource),
                                model_->TriggerModeCount() > 0 ? model_->EdgeSource() : -1);
      break;
    case ScopeMessageId::SetRunState:
      // wParam 1 means running; any other value shows the stop text.
      trigger_->SetButtonText(cmd::kRunStateLabel,
                              appui::ToQ(GetLanguageString(msg.wParam == 1 ? cmd::kRun : cmd::kStop)));
      break;
    case ScopeMessageId::DeviceNotConnected: {
      // A text of the sender's says why (the instrument sent no setup).
      const std::string* why = msg.PayloadAs<std::string>();
      Message(appui::ToQ(why ? *why : GetLanguageString(10096)), false);
      break;
    }
    case ScopeMessageId::ShowMessageText:
      if (const std::string* text = msg.PayloadAs<std::string>()) {
        // Only the status-bar code sends the text to pane 3; any other wParam shows it in a box.
        if (msg.wParam == scope::kMessageTextToStatusBar)
          panes_->SetText(3, appui::ToQ(*text));
        else
          Message(appui::ToQ(*text), false);
      }
      break;
    default:
      break;
  }
  // Every message refreshes the registry, so the enabled and checked states follow the model.
  registry_.Refresh();
}

bool CMainFrame::Message(const QString& text, bool ask) {
  // boxes_up_ counts the boxes that are open, nested ones included. A close asked for meanwhile is
  // held by closeEvent and carried out here once the count is back to 0.
  ++boxes_up_;
  const bool answer = appui::ShowMessage(this, options_.message, text, ask);
  --boxes_up_;
  CloseIfAskedDuringBox();
  return answer;
}

void CMainFrame::Warn(const QString& text) {
  ++boxes_up_;
  appui::ShowWarning(this, options_.message, text);
  --boxes_up_;
  CloseIfAskedDuringBox();
}

void CMainFrame::CloseIfAskedDuringBox() {
  if (boxes_up_ > 0 || !close_pending_) return;
  close_pending_ = false;
  // Not from here: whoever opened the box (a sender that waits for it) must
  // get its answer first.
  QTimer::singleShot(0, this, [this] { close(); });
}

// ------------------------------------------------------------------ combos

namespace {
// Gives -1 for a null model, a negative channel, a channel the model does not have, or one of 4
// and above, since the frame's channel combos and commands stop at four.
int Clamp(int ch, const IScopeModel* m) { return m && ch >= 0 && ch < m->AnalogChannelCount() && ch < 4 ? ch : -1; }
}  // namespace

void CMainFrame::FillVoltDivCombo(int ch, bool rebuild) {
  if (Clamp(ch, model_) < 0) return;
  QComboBox* c = vertical_->Combo(cmd::kVoltDiv[ch]);
  if (c == nullptr) return;
  // Without rebuild the items are kept and only the selection follows the model.
  if (rebuild) appui::FillCombo(c, model_->VoltDivTexts(ch));
  appui::SelectComboIndex(c, model_->VoltDivIndex(ch));
}

void CMainFrame::FillCouplingCombo(int ch, bool rebuild) {
  if (Clamp(ch, model_) < 0) return;
  QComboBox* c = vertical_->Combo(cmd::kCoupling[ch]);
  if (c == nullptr) return;
  if (rebuild) appui::FillCombo(c, model_->CouplingTexts(ch));
  appui::SelectComboIndex(c, model_->CouplingIndex(ch));
}

void CMainFrame::FillProbeCombo(int ch, bool rebuild) {
  if (Clamp(ch, model_) < 0) return;
  QComboBox* c = vertical_->Combo(cmd::kProbe[ch]);
  if (c == nullptr) return;
  if (rebuild) appui::FillCombo(c, model_->ProbeTexts(ch));
  appui::SelectComboIndex(c, model_->ProbeIndex(ch));
}

void CMainFrame::FillChannelCombos() {
  if (model_ == nullptr) return;
  for (int ch = 0; ch < model_->AnalogChannelCount() && ch < 4; ++ch) {
    FillVoltDivCombo(ch, true);
    FillCouplingCombo(ch, true);
    FillProbeCombo(ch, true);
  }
  FillTimebaseCombo();
  // The math operator is always put back to OFF here; ShowOpenedDocument reselects the model's
  // operator afterwards.
  FillMathOperatorCombo();
}

void CMainFrame::FillTimebaseCombo() {
  QComboBox* c = trigger_->Combo(cmd::kTimebase);
  if (c == nullptr || model_ == nullptr) return;
  appui::FillCombo(c, model_->TimebaseTexts());
  appui::SelectComboIndex(c, model_->TimebaseIndex());
}

void CMainFrame::FillSweepCombo() {
  QComboBox* c = trigger_->Combo(cmd::kTriggerSweep);
  if (c == nullptr || model_ == nullptr) return;
  // Index 0 is Auto and 1 is Normal, as the model's TriggerSweep counts them.
  appui::FillCombo(c, {"Auto", "Normal"});
  appui::SelectComboIndex(c, model_->TriggerSweep());
}

void CMainFrame::FillMathOperatorCombo() {
  QComboBox* c = vertical_->Combo(cmd::kMathOperator);
  if (c == nullptr) return;
  appui::FillCombo(c, {"OFF", "+", "-", "x", "/", "FFT"});
  appui::SelectComboIndex(c, 0);
}

void CMainFrame::FillEdgeSourceCombo() {
  QComboBox* c = trigger_->Combo(cmd::kEdgeSource);
  if (c == nullptr || model_ == nullptr) return;
  std::vector<std::string> names = AnalogChannelNames(*model_);
  // EXT comes after the analog channels, so with two channels index 2 is EXT.
  names.emplace_back("EXT");
  appui::FillCombo(c, names);
  appui::SelectComboIndex(c, model_->TriggerModeCount() > 0 ? model_->EdgeSource() : -1);
}

void CMainFrame::FillCursorSourceCombo() {
  QComboBox* c = trigger_->Combo(cmd::kCursorSource);
  if (c == nullptr || model_ == nullptr) return;
  std::vector<std::string> names = AnalogChannelNames(*model_);
  appui::FillCombo(c, names);
  // The combo starts on the first channel; the model's cursor source is not changed here.
  appui::SelectComboIndex(c, 0);
}

void CMainFrame::OnComboChosen(int command, int index) {
  // A disabled command, or a combo left with no selection, posts nothing.
  if (!registry_.IsEnabled(command) || index < 0) return;
  for (int ch = 0; ch < 4; ++ch) {
    // For channel combos the channel goes in wParam and the chosen index in lParam.
    if (command == cmd::kVoltDiv[ch]) return Post(true, ScopeMessageId::SetVoltDiv, ch, index);
    if (command == cmd::kCoupling[ch]) return Post(true, ScopeMessageId::SetCoupling, ch, index);
    if (command == cmd::kProbe[ch]) return Post(true, ScopeMessageId::SetProbe, ch, index);
  }
  switch (command) {
    case cmd::kMathOperator:
      // The math operator goes to the data thread, with the index in wParam.
      Post(false, ScopeMessageId::SetMathOperator, index, 0);
      break;
    case cmd::kTimebase:
      // The timebase alone carries its index in lParam; the other trigger combos carry it in
      // wParam.
      Post(true, ScopeMessageId::SetTimebase, 0, index);
      break;
    case cmd::kTriggerSweep:
      Post(true, ScopeMessageId::SetTrigSweep, index, 0);
      break;
    case cmd::kEdgeSource:
      Post(true, ScopeMessageId::SetTrigEdgeSource, index, 0);
      break;
    case cmd::kCursorSource:
      // The cursor source only changes the model and redraws the view; nothing is posted.
      if (model_) model_->SetCursorSource(index);
      if (view_) view_->update();
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------------ status and clock

void CMainFrame::UpdateConnectionStatus() {
  // Without a model the panes keep what they showed when they were built.
  if (model_ == nullptr) return;
  const bool on = model_->Connected();
  // Pane 1 shows text 10003 when connected and 10005 when not.
  panes_->SetText(1, appui::ToQ(GetLanguageString(on ? 10003 : 10005)));
  FitStatusPanes();
  if (QLabel* pane = panes_->Label(1))
    panes_->SetTextColor(1, ConnectionTextColor(on, pane->palette().color(QPalette::Window)));
  panes_->SetPixmap(0, on ? icon_connected_ : icon_disconnected_);
  // The state is remembered so that MakeLinkIcons, after a look change, sets the matching icon.
  connected_icon_ = on;
}

// A clock given in the options replaces the current time.
void CMainFrame::UpdateClock() { panes_->ShowClock(options_.clock ? options_.clock() : QDateTime::currentDateTime()); }

void CMainFrame::FitStatusPanes() {
  // The connection pane holds either text whole (the clock pane fits itself).
  appui::FitLabelWidth(panes_->Label(1), kConnectionPaneWidth,
                       {appui::ToQ(GetLanguageString(10003)), appui::ToQ(GetLanguageString(10005)), panes_->Text(1)});
}

QColor ConnectionTextColor(bool connected, const QColor& background) {
  // Dark blue and red on a light status bar; on a dark one (the Black look)
  // a light blue and a light red of the same hues.
  const bool dark = background.lightness() < 128;
  if (connected) return dark ? QColor(0x8C, 0xB4, 0xFF) : QColor(0x00, 0x00, 0xC8);
  return dark ? QColor(0xFF, 0x6E, 0x6E) : QColor(0xFF, 0x00, 0x00);
}

QString CMainFrame::PaneText(int pane) const { return panes_->Text(pane); }

QColor CMainFrame::PaneTextColor(int pane) const { return panes_->TextColor(pane); }

// ------------------------------------------------------------------ looks

void CMainFrame::OnApplicationLook(int id) {
  look_ = appui::ApplyApplicationLook(id, look_);
  // The icons are redrawn because their ring colour comes from the status bar's palette, which the
  // look changes.
  MakeLinkIcons();
  update();
  WriteApplicationLook(id);
}

// ------------------------------------------------------------------ language

QMenu* CMainFrame::ChannelPopup(int ch) const { return ch >= 0 && ch < 4 ? channel_popups_[ch] : nullptr; }

void CMainFrame::BuildLanguageMenu() { language_.Build(); }

void CMainFrame::SetLanguage(int index) { language_.SetLanguage(index); }

void CMainFrame::TranslateChannelMenu(QMenu* menu) {
  if (menu == nullptr) return;
  const QList<QAction*> actions = menu->actions();
  // The first three actions (ON, OFF, Setup) get texts 10000 to 10002; a menu with fewer actions
  // gets only as many as it has.
  static constexpr int kKeys[3] = {10000, 10001, 10002};
  for (int i = 0; i < 3 && i < actions.size(); ++i) actions[i]->setText(appui::ToQ(GetLanguageString(kKeys[i])));
}

void CMainFrame::RelabelToolbars() {
  static const char* kNames[4] = {"CH1", "CH2", "CH3", "CH4"};
  for (int ch = 0; ch < 4; ++ch) {
    TranslateChannelMenu(channel_popups_[ch]);
    // The channel button's menu is set again, and its text stays "CH1" to "CH4" in any language.
    vertical_->SetButtonMenu(cmd::kChannelMenu[ch], channel_popups_[ch]);
    vertical_->SetButtonText(cmd::kChannelMenu[ch], QString::fromLatin1(kNames[ch]));
  }
  vertical_->SetButtonText(cmd::kMath, appui::ToQ(GetLanguageString(cmd::kMath)));
  // With no model the run button reads as stopped.
  const bool running = model_ != nullptr && model_->RunState() == 1;
  trigger_->SetButtonText(cmd::kRunStateLabel, appui::ToQ(GetLanguageString(running ? cmd::kRun : cmd::kStop)));
  for (int id : {cmd::kTimeLabel, cmd::kTrigger, cmd::kMeasure})
    trigger_->SetButtonText(id, appui::ToQ(GetLanguageString(id)));
}

void CMainFrame::RelabelView() {
  if (model_ == nullptr) return;
  for (int ch = 0; ch < model_->AnalogChannelCount(); ++ch) {
    model_->SetChannelBandwidthOffText(ch, GetLanguageString(10001));
    const int n = static_cast<int>(model_->FineCoarseTexts(ch).size());
    // The fine/coarse text with index i takes language key 10006 + i, so the second takes 10007.
    for (int i = 0; i < n; ++i) model_->SetChannelFineCoarseText(ch, i, GetLanguageString(10006 + i));
  }
}

// ------------------------------------------------------------------ window

void CMainFrame::ToggleFullScreen() {
  if (isFullScreen()) {
    showNormal();
    menuBar()->setVisible(true);
  } else {
    // The menu bar is hidden in full screen; Escape, through keyPressEvent, brings it back.
    menuBar()->setVisible(false);
    showFullScreen();
  }
}

void CMainFrame::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && isFullScreen()) {
    ToggleFullScreen();  // the way back from full screen
    return;
  }
  QMainWindow::keyPressEvent(e);
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  // A close while the print preview shows only ends the preview; the
  // workers keep running.
  if (EndPrintPreview()) {
    e->ignore();
    return;
  }
  // A close under way (its wait serves the workers' sent calls, and a
  // signal or a second click may come in there) ends by itself.
  if (close_state_ == CloseState::Closing) {
    e->ignore();
    return;
  }
  // One of the frame's boxes is up: its loop lies below this close, and the
  // communication thread may be waiting for its answer, so the close could
  // never end. It is carried out once the box is answered.
  if (close_state_ == CloseState::Open && boxes_up_ > 0) {
    close_pending_ = true;
    e->ignore();
    return;
  }
  if (close_state_ == CloseState::Open) {
    close_state_ = CloseState::Closing;
    status_timer_->stop();
    clock_timer_->stop();
    StopDeviceThreads();  // before the model goes
    // Closed: a later close skips the stop and goes straight to the base handler.
    // HandleFrameMessage drops everything but DeviceNotConnected once the state is not Open.
    close_state_ = CloseState::Closed;
  }
  QMainWindow::closeEvent(e);
}

// ------------------------------------------------------------------ pop-up panels

void CMainFrame::BuildPanelFactories() {
  // The factories read model_ when a panel opens, so a panel opened after InitAfterShow gets the
  // model. The logic panel takes no language table.
  panels_.math = [this](QWidget* parent) { return new CDlgMathSetup(model_, &table_, parent); };
  panels_.fft = [this](QWidget* parent) { return new CWndFFTSetup(model_, &table_, parent); };
  panels_.measure = [this](QWidget* parent) { return new CWndMeasure(model_, &table_, parent); };
  panels_.generator = [this](QWidget* parent) { return new CDlgDDS(model_, &table_, parent); };
  panels_.logic = [this](QWidget* parent) { return new CDLGLA(model_, parent); };
}

CDialogPopup* CMainFrame::OpenPanel(int command) {
  QWidget* button = nullptr;
  // The panel is anchored to the command's button on whichever toolbar has it, the trigger bar
  // first; the button is null when neither has it.
  for (appui::CMyToolBar* bar : {vertical_, trigger_})
    if (button == nullptr && bar != nullptr) button = bar->Button(command);
  // Only one pop-up panel is open at a time; opening another closes the last.
  if (popup_) popup_->close();
  popup_ = OpenPanelPopup(command, button, model_, panels_);
  return popup_;
}

CDialogPopup* CMainFrame::OpenPopup() const { return popup_; }

// ------------------------------------------------------------------ commands

void CMainFrame::RegisterCommands() {
  auto& r = registry_;
  // m reads model_ at each call, because the commands are registered before InitAfterShow sets the
  // model.
  auto m = [this] { return model_; };
  auto on = [m](int ch) {
    // A channel's setup entry and combos are enabled only while that channel exists and is on.
    return [m, ch] { return m() != nullptr && ch < m()->AnalogChannelCount() && m()->ChannelOn(ch); };
  };

  for (int ch = 0; ch < 4; ++ch) {
    // ON and OFF stay enabled and show a check that follows the channel's state. Their action only
    // posts; the check changes once the model does.
    r.Add(
        cmd::kChannelOn[ch], [this, ch] { Post(true, ScopeMessageId::SetChannelEnable, ch, 1); }, {},
        [m, ch] { return Check(m() != nullptr && ch < m()->AnalogChannelCount() && m()->ChannelOn(ch)); });
    r.Add(
        cmd::kChannelOff[ch], [this, ch] { Post(true, ScopeMessageId::SetChannelEnable, ch, 0); }, {},
        [m, ch] { return Check(m() != nullptr && ch < m()->AnalogChannelCount() && !m()->ChannelOn(ch)); });
    auto setup = [this, ch] {
      CDlgCHSetup dlg(ch, model_, &table_, this);
      dlg.exec();
    };
    // The toolbar's channel button opens the setup dialog at any time, but the menu's Setup entry
    // only while the channel is on.
    r.Add(cmd::kChannelMenu[ch], setup);
    r.Add(cmd::kChannelSetup[ch], setup, on(ch));
    // Combos act through OnComboChosen; their commands carry the rules.
    r.Add(cmd::kVoltDiv[ch], {}, on(ch));
    r.Add(cmd::kCoupling[ch], {}, on(ch));
    r.Add(cmd::kProbe[ch], {}, on(ch));
  }
  r.Add(cmd::kMathOperator, {});
  // The pop-up panel buttons: Math while the math channel is on, the others
  // always.
  r.Add(
      cmd::kMath, [this] { OpenPanel(cmd::kMath); }, [m] { return m() != nullptr && m()->MathOn(); });
  for (int id : {cmd::kMeasure, cmd::kDDS, cmd::kLA}) r.Add(id, [this, id] { OpenPanel(id); });
  // The trigger sheet: a fresh one for each modal run.
  auto trigger_sheet = [this] {
    CTriggerPropSheet sheet(model_, &table_, this);
    // An edge source posted from the sheet is mirrored in the toolbar combo. It then takes the
    // toolbar's own path, which posts only while the edge command is enabled, that is, in trigger
    // mode 0.
    sheet.SetEdgeSourceChosen([this](int index) {
      appui::SelectComboIndex(trigger_->Combo(cmd::kEdgeSource), index);
      OnComboChosen(cmd::kEdgeSource, index);
    });
    sheet.exec();
  };
  r.Add(cmd::kTrigger, trigger_sheet);
  r.Add(cmd::kTriggerSetup, trigger_sheet);

  r.Add(
      cmd::kRun, [this] { Post(true, ScopeMessageId::SetRunState, 1, 0); }, {},
      [m] { return Check(m() && m()->RunState() == 1); });
  r.Add(
      cmd::kStop, [this] { Post(true, ScopeMessageId::SetRunState, 0, 0); }, {},
      [m] { return Check(m() && m()->RunState() == 0); });
  r.Add(cmd::kAutoScale, [this] { Post(true, ScopeMessageId::AutoScale, 0, 0); });
  r.Add(cmd::kTimebase, {});
  r.Add(cmd::kTriggerSweep, {});
  r.Add(cmd::kSingle, [this] { Post(true, ScopeMessageId::SetTrigSweepSingle, 0, 0); });
  // The edge commands are enabled only while the model has trigger modes and mode 0 is the active
  // one.
  auto edge = [m] { return m() != nullptr && m()->TriggerModeCount() > 0 && m()->TriggerMode() == 0; };
  r.Add(cmd::kEdgeSource, {}, edge);
  // The three slope commands are consecutive ids from kRise; slope k (0 to 2) goes in wParam.
  for (int k = 0; k < 3; ++k)
    r.Add(
        cmd::kRise + k, [this, k] { Post(true, ScopeMessageId::SetTrigEdgeSlope, k, 0); }, edge,
        [m, edge, k] { return Check(edge() && m()->EdgeSlope() == k); });
  r.Add(
      cmd::kCursors,
      [this] {
        if (model_ == nullptr) return;
        // The cursors are switched in the model directly, and the data thread is then told to
        // update them.
        model_->SetCursorsOn(!model_->CursorsOn());
        Post(false, ScopeMessageId::UpdateCursor, 0, 0);
      },
      {}, [m] { return Check(m() && m()->CursorsOn()); });
  r.Add(cmd::kCursorSource, {}, [m] { return m() && m()->CursorsOn(); });
  // Vector posts display type 1 and Dot posts 0; each is checked when the model's display type
  // matches.
  r.Add(
      cmd::kVector, [this] { Post(false, ScopeMessageId::SetDisplayType, 1, 0); }, {},
      [m] { return Check(m() && m()->DisplayType() == 1); });
  r.Add(
      cmd::kDot, [this] { Post(false, ScopeMessageId::SetDisplayType, 0, 0); }, {},
      [m] { return Check(m() && m()->DisplayType() == 0); });

  r.Add(
      cmd::kTimeModeYT, [this] { OnTimeMode(TimebaseMode::Main); }, {},
      [m] { return Check(m() && m()->TimeMode() == TimebaseMode::Main); });
  r.Add(
      cmd::kTimeModeXY, [this] { OnTimeMode(TimebaseMode::XY); }, {},
      [m] { return Check(m() && m()->TimeMode() == TimebaseMode::XY); });
  for (int k = 0; k < 4; ++k) {
    r.Add(
        cmd::kAcquireMode0 + k, [this, k] { Post(true, ScopeMessageId::SetAcquireType, k, 0); }, {},
        [m, k] { return Check(m() && m()->AcquireType() == k); });
    // The X and Y sources are enabled only in XY time mode. wParam is 0 for X and 1 for Y, and the
    // channel goes in lParam.
    auto xy = [m] { return m() && m()->TimeMode() == TimebaseMode::XY; };
    r.Add(
        cmd::kXSource0 + k, [this, k] { Post(true, ScopeMessageId::SetXYSource, 0, k); }, xy,
        [m, k] { return Check(m() && m()->XYSourceX() == k); });
    r.Add(
        cmd::kYSource0 + k, [this, k] { Post(true, ScopeMessageId::SetXYSource, 1, k); }, xy,
        [m, k] { return Check(m() && m()->XYSourceY() == k); });
  }
  for (int k = 0; k < 6; ++k)
    r.Add(
        cmd::kAverageCount0 + k, [this, k] { Post(true, ScopeMessageId::SetAverages, k, 0); },
        [m] { return m() && m()->AcquireType() == 1; }, [m, k] { return Check(m() && m()->AveragesIndex() == k); });
  r.Add(cmd::kMemoryDepth, [this] { OnMemoryDepth(); });
  r.Add(cmd::kConnect, [this] { OnConnect(); });
  r.Add(cmd::kExportData, [this] { OnExportData(); });
  r.Add(cmd::kExit, [this] { close(); });
  r.Add(cmd::kFullScreen, [this] { ToggleFullScreen(); });
  r.Add(
      cmd::kSave, [this] { SaveDocument(); }, [m] { return m() != nullptr; });

  r.Add(cmd::kSaveImageNormal, [this] { OnSaveImage(false); });
  r.Add(cmd::kSaveImageInverse, [this] { OnSaveImage(true); });
  auto copy = [this](bool inverse) {
    return [this, inverse] {
      // A message (text 10095) shows only when the copy succeeded; a failed copy shows nothing.
      if (view_->CopyImage(inverse)) Message(appui::ToQ(GetLanguageString(10095)), false);
    };
  };
  r.Add(cmd::kCopyImageNormal, copy(false));
  r.Add(cmd::kCopyImageInverse, copy(true));

  RegisterPrintCommands();

  r.Add(cmd::kHelpContents, [this] { appui::OpenHelp(this, options_.message, QStringLiteral("brisolt")); });
  r.Add(cmd::kAbout, [this] {
    CAboutDlg dlg(&table_, this);
    dlg.exec();
  });

  for (int id = appui::kLookFirst; id <= appui::kLookLast; ++id)
    r.Add(
        id, [this, id] { OnApplicationLook(id); }, {}, [this, id] { return Check(look_ == id); });

  // Each group holds one choice: its menu shows radio marks.
  r.MakeRadioGroup({cmd::kTimeModeYT, cmd::kTimeModeXY});
  r.MakeRadioGroup({cmd::kAcquireMode0, cmd::kAcquireMode0 + 1, cmd::kAcquireMode0 + 2, cmd::kAcquireMode0 + 3});
  r.MakeRadioGroup({cmd::kXSource0, cmd::kXSource0 + 1, cmd::kXSource0 + 2, cmd::kXSource0 + 3});
  r.MakeRadioGroup({cmd::kYSource0, cmd::kYSource0 + 1, cmd::kYSource0 + 2, cmd::kYSource0 + 3});
  r.MakeRadioGroup({cmd::kAverageCount0, cmd::kAverageCount0 + 1, cmd::kAverageCount0 + 2, cmd::kAverageCount0 + 3,
                    cmd::kAverageCount0 + 4, cmd::kAverageCount0 + 5});
  std::vector<int> looks;
  for (const LookItem& item : kLookItems) looks.push_back(item.id);
  r.MakeRadioGroup(looks);
}

// ------------------------------------------------------------------ document

bool CMainFrame::SaveDocument() {
  if (model_ == nullptr) return false;
  if (document_path_.isEmpty()) {
    // The first save asks for a path with a default name; a cancel returns false and leaves the
    // path empty.
    const QString path =
        AskSavePath(QString(), QStringLiteral("Brisolt.spj"), {QStringLiteral("Brisolt Files (*.spj)")});
    if (path.isEmpty()) return false;
    // The path is kept even if the write then fails, so the next save goes there without asking.
    document_path_ = path;
  }
  QString error;
  if (!SaveDocumentFile(model_, document_path_, &error)) {
    Message(DocumentNotSavedMessage(document_path_, error), false);
    return false;
  }
  return true;
}

void CMainFrame::OnTimeMode(TimebaseMode mode) {
  // Choosing the mode already in force does nothing.
  if (model_ == nullptr || model_->TimeMode() == mode) return;
  // The screen changes first, and only then is the instrument told.
  model_->ApplyScreenTimeMode(mode);
  view_->update();
  Post(true, ScopeMessageId::SetTimeMode, TimebaseModeNumber(mode), 0);
}

void CMainFrame::OnConnect() {
  if (model_ == nullptr) return;
  // While connected, the yes/no question (text 10097) must be answered yes before the dialog
  // opens.
  if (model_->Connected() && !Message(appui::ToQ(GetLanguageString(10097)), true)) return;
  int type = model_->ConnectionType();
  std::string address = model_->DeviceIPAddress();
  CDlgCommunicationType dlg(&type, &address, &table_, this);
  if (dlg.exec() != QDialog::Accepted) return;
  // The type goes in wParam and the address text travels as the payload. The address is sent
  // whatever type was chosen.
  PostToCommThread(plat::Message(ToUint(ScopeMessageId::ConnectDevice), static_cast<std::uint64_t>(type),
                                 plat::MakePayload(address)));
}

void CMainFrame::OnExportData() {
  // The export is text whatever its name: a typed name with an extension
  // ("data.dat") is kept as typed; a bare one gets the chosen type's.
  const QString path = AskSavePath(QStringLiteral("Save Data..."), QString(),
                                   {QStringLiteral("Text File(*.txt)"), QStringLiteral("CSV File(*.csv)"),
                                    QStringLiteral("Excel File(*.xls)"), QStringLiteral("Word File(*.doc)")},
                                   {QStringLiteral("*")});
  if (path.isEmpty()) return;
  // The path travels with the request to the thread that writes the file.
  PostToDataThread(plat::Message(ToUint(ScopeMessageId::RequestExport), 1, plat::MakePayload(appui::FromQ(path))));
}

void CMainFrame::OnSaveImage(bool inverse) {
  // A typed extension the program writes (".jpeg" and ".JPG" as well as the
  // filters' own) chooses the format and stays; any other name gets the
  // chosen type's extension.
  const QString path = AskSavePath(
      QStringLiteral("Save Image..."), QString(),
      {QStringLiteral("Bmp File(*.bmp)"), QStringLiteral("Jpeg File(*.jpg)"), QStringLiteral("PNG File(*.png)")},
      ImageFileExtensions());
  if (path.isEmpty()) return;
  // The dialog is gone by now: the picture is the last one painted. Its
  // format follows the file's extension.
  // A failure says why where it can (the old file is left as it was).
  QString why;
  const bool ok = view_->SaveImage(path, inverse, &why);
  QString text = appui::ToQ(GetLanguageString(ok ? 10093 : 10094));
  if (!ok && !why.isEmpty()) text += QLatin1Char('\n') + why;
  Message(text, false);
}

QString CMainFrame::AskSavePath(const QString& title, const QString& name, const QStringList& filters,
                                const QStringList& kept) {
  SaveChoice choice;
  // A save dialog given in the options replaces the file dialog; when it returns nothing, that
  // counts as a cancel.
  if (options_.save_dialog) {
    std::optional<SaveChoice> given = options_.save_dialog(title, name, filters);
    if (!given) return QString();
    choice = std::move(*given);
  } else {
    QFileDialog dlg(this, title);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(filters);
    if (!name.isEmpty()) dlg.selectFile(name);
    // The dialog adds the chosen filter's extension to a bare name before
    // it asks about overwriting.
    if (!filters.isEmpty()) dlg.setDefaultSuffix(FilterExtension(filters.first()));
    // Choosing another filter in the dialog changes the extension it adds.
    connect(&dlg, &QFileDialog::filterSelected, &dlg,
            [&dlg](const QString& filter) { dlg.setDefaultSuffix(FilterExtension(filter)); });
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    choice.path = dlg.selectedFiles().first();
    choice.filter = dlg.selectedNameFilter();
  }
  if (choice.path.isEmpty()) return QString();
  // With no kept list, only the filters' own extensions count as kept.
  QString path = kept.isEmpty() ? PathWithFilterExtension(choice.path, filters, choice.filter)
                                : PathWithFilterExtension(choice.path, filters, choice.filter, kept);
  // The dialog asked about replacing the name as typed; a name completed
  // after it that exists is asked about here.
  if (path != choice.path && QFileInfo::exists(path) && !Message(ReplaceQuestion(QFileInfo(path).fileName()), true))
    return QString();
  return path;
}

QString FilterExtension(const QString& filter) {
  // "Jpeg File(*.jpg)" gives "jpg". The extension stops at the first character that is not a
  // letter or digit, so "*.*" gives an empty text, and so does a filter without "*.".
  const qsizetype star = filter.indexOf(QLatin1String("*."));
  if (star < 0) return QString();
  qsizetype end = star + 2;
  while (end < filter.size() && filter[end].isLetterOrNumber()) ++end;
  return filter.mid(star + 2, end - star - 2);
}

QString PathWithFilterExtension(const QString& path, const QStringList& filters, const QString& chosen) {
  QStringList kept;
  // Each filter's own extension is kept, so only names typed with one of them stay as typed.
  for (const QString& f : filters) kept.push_back(FilterExtension(f));
  return PathWithFilterExtension(path, filters, chosen, kept);
}

QString PathWithFilterExtension(const QString& path, const QStringList& filters, const QString& chosen,
                                const QStringList& kept) {
  const QString suffix = QFileInfo(path).suffix();
  if (!suffix.isEmpty()) {
    for (const QString& k : kept)
      if (k == QLatin1String("*") || suffix.compare(k, Qt::CaseInsensitive) == 0) return path;
  }
  QString ext = FilterExtension(chosen);
  // A chosen filter that yields no extension falls back to the first filter's extension; if that
  // is also empty, the path stays as it is.
  if (ext.isEmpty() && !filters.isEmpty()) ext = FilterExtension(filters.first());
  if (ext.isEmpty()) return path;
  return path + QLatin1Char('.') + ext;
}

void CMainFrame::OnMemoryDepth() {
  std::string text;
  // The depth the model holds, which a readback sets to the instrument's:
  // after a reconnect the last choice of this run may no longer be so.
  const int current = model_ != nullptr ? model_->MemoryDepth() : memory_depth_;
  // text stays empty unless the user picks from the list, so an OK without a pick fails the parse
  // and posts nothing.
  CDLGMemoryDepth dlg(current, model_ ? model_->TransferChannelCount() : 0, &text, this);
  if (dlg.exec() != QDialog::Accepted) return;
  ApplyMemoryDepthText(text);
}

void CMainFrame::ApplyMemoryDepthText(const std::string& text) {
  int depth = 0;
  if (!ParseMemoryDepthText(text, &depth)) return;
  // For example, "3.2M" posts 3200000 in wParam. memory_depth_ is used only when there is no model
  // to read the depth from.
  memory_depth_ = depth;
  Post(true, ScopeMessageId::SetMemoryDepthValue, static_cast<std::uint64_t>(depth), 0);
}

// ------------------------------------------------------------------ construction

namespace {

QAction* Item(QMenu* menu, appui::CommandRegistry& r, int id, const char* text) {
  // The registry's action is shared, so the menu item and any toolbar button follow the same
  // enable and check states. An id without an action gets a plain action that does nothing.
  QAction* a = r.Action(id);
  if (a == nullptr) a = new QAction(menu);
  a->setText(QString::fromUtf8(text));
  menu->addAction(a);
  return a;
}

}  // namespace

void CMainFrame::BuildMenus() {
  QMenuBar* bar = menuBar();
  auto& r = registry_;
  auto popup = [this, bar](const char* text) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(text));
    // Each menu refreshes the registry just before it shows, so its checks and enabled states are
    // current.
    connect(menu, &QMenu::aboutToShow, this, [this] { registry_.Refresh(); });
    return menu;
  };
  auto sub = [this](QMenu* parent, const char* text) {
    QMenu* menu = parent->addMenu(QString::fromUtf8(text));
    connect(menu, &QMenu::aboutToShow, this, [this] { registry_.Refresh(); });
    return menu;
  };

  QMenu* file = popup("&File");
  Item(file, r, cmd::kConnect, "&Connect\tCtrl+C");
  Item(file, r, cmd::kExportData, "&Export Data");
  file->addSeparator();
  Item(file, r, cmd::kExit, "E&xit");

  QMenu* view = popup("&View");
  Item(view, r, cmd::kFullScreen, "Full Screen");
  view->addSeparator();
  QMenu* save = sub(view, "Save as Image");
  Item(save, r, cmd::kSaveImageNormal, "Normal");
  Item(save, r, cmd::kSaveImageInverse, "Inverse");
  Item(view, r, cmd::kCopyImageNormal, "Copy Image to Clipboard (Normal)");
  Item(view, r, cmd::kCopyImageInverse, "Copy Image to Clipboard (Inverse)");

  QMenu* acquire = popup("&Acquire");
  QMenu* time = sub(acquire, "Time Mode");
  Item(time, r, cmd::kTimeModeYT, "YT");
  Item(time, r, cmd::kTimeModeXY, "XY");
  QMenu* mode = sub(acquire, "Acquire Mode");
  static const char* kModes[4] = {"Normal", "Average", "Peak Detect", "High Resolution"};
  for (int k = 0; k < 4; ++k) Item(mode, r, cmd::kAcquireMode0 + k, kModes[k]);
  QMenu* xy = sub(acquire, "XY Setting");
  QMenu* xs = sub(xy, "X Source");
  QMenu* ys = sub(xy, "Y Source");
  static const char* kCh[4] = {"CH1", "CH2", "CH3", "CH4"};
  for (int k = 0; k < 4; ++k) {
    Item(xs, r, cmd::kXSource0 + k, kCh[k]);
    Item(ys, r, cmd::kYSource0 + k, kCh[k]);
  }
  QMenu* avg = sub(acquire, "Average Count");
  static const char* kAvg[6] = {"4", "8", "16", "32", "64", "128"};
  for (int k = 0; k < 6; ++k) Item(avg, r, cmd::kAverageCount0 + k, kAvg[k]);
  Item(acquire, r, cmd::kMemoryDepth, "Memory Depth");

  QMenu* about = popup("A&bout");
  Item(about, r, cmd::kHelpContents, "&Content");
  Item(about, r, cmd::kAbout, "About...");
  about->addSeparator();
  QMenu* look = sub(about, "&Application Look");
  for (const LookItem& item : kLookItems) Item(look, r, item.id, item.label);
  // The language controller gets the menu bar and this submenu; BuildLanguageMenu fills the
  // submenu later, in InitAfterShow.
  language_.SetMenus(bar, sub(about, "Lanuage"));

  // The toolbar's drop-downs: CH1-CH4 with ON, OFF, Setup; Trigger with Setup.
  for (int ch = 0; ch < 4; ++ch) {
    channel_popups_[ch] = new QMenu(QString::fromLatin1(kCh[ch]), this);
    connect(channel_popups_[ch], &QMenu::aboutToShow, this, [this] { registry_.Refresh(); });
    Item(channel_popups_[ch], r, cmd::kChannelOn[ch], "ON");
    Item(channel_popups_[ch], r, cmd::kChannelOff[ch], "OFF");
    Item(channel_popups_[ch], r, cmd::kChannelSetup[ch], "Setup");
  }
  trigger_popup_ = new QMenu(QStringLiteral("Trigger"), this);
  Item(trigger_popup_, r, cmd::kTriggerSetup, "Setup");
}

void CMainFrame::BuildToolbars() {
  std::map<int, QMenu*> popups;
  // The pop-up menus are keyed 1 to 4 for the channels and 5 for the trigger, as the toolbar
  // layouts use them.
  for (int ch = 0; ch < 4; ++ch) popups[ch + 1] = channel_popups_[ch];
  popups[5] = trigger_popup_;
  auto on_combo = [this](int command, int index) {
    OnComboChosen(command, index);
    // After each combo pick the registry is refreshed, so dependent commands follow at once.
    registry_.Refresh();
  };
  trigger_ = new appui::CMyToolBar(kTriggerToolbarId, QStringLiteral("Trigger ToolBar"), this, ScopeToolbarRule());
  trigger_->Build(TriggerToolbarLayout(), registry_, popups, on_combo);
  vertical_ = new appui::CMyToolBar(kVerticalToolbarId, QStringLiteral("Vertical ToolBar"), this, ScopeToolbarRule());
  vertical_->Build(VerticalToolbarLayout(), registry_, popups, on_combo);
  auto lookup = [this](int command) { return appui::ToQ(GetLanguageString(command)); };
  trigger_->SetToolTipLookup(lookup);
  vertical_->SetToolTipLookup(lookup);
  addToolBar(Qt::TopToolBarArea, trigger_);
  // The break puts the vertical toolbar on a row of its own below the trigger toolbar.
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, vertical_);
  // The cursor-source combo on its dark background.
  if (auto* c = qobject_cast<appui::CMyToolBarComboBoxButton*>(trigger_->Combo(cmd::kCursorSource)))
    c->SetColors(0x1E1E1E, 0xFFFFFF);
  // The wheel guards are set only once both toolbars are built, since they walk the commands of
  // both.
  GuardToolbarWheels();
  // Each combo holds its longest entry whole in the font in use.
  for (auto [bar, layout] :
       {std::pair{trigger_, &TriggerToolbarLayout()}, std::pair{vertical_, &VerticalToolbarLayout()}})
    for (const appui::ToolbarSlot& slot : *layout)
      if (slot.kind == appui::SlotKind::Combo || slot.kind == appui::SlotKind::ColorCombo)
        appui::KeepComboWide(bar->Combo(slot.command), slot.width);
}

void CMainFrame::GuardToolbarWheels() {
  // Scrolling past a toolbar changes nothing; volts/div changes only on a
  // completed selection.
  for (appui::CMyToolBar* bar : {trigger_, vertical_}) {
    for (int command : bar->Commands()) {
      bool volt_div = false;
      for (int ch = 0; ch < 4; ++ch) volt_div = volt_div || command == cmd::kVoltDiv[ch];
      // Volts/div combos never take the wheel, and the others take it only while they have focus.
      // GuardComboWheel ignores a null combo.
      GuardComboWheel(bar->Combo(command), volt_div ? ComboWheel::Never : ComboWheel::WhileFocused);
    }
  }
}

void CMainFrame::BuildStatusBar() {
  // A language folder the finder cannot walk whole is reported in a box.
  table_.FileFinder().SetMessageHandler([this](const std::string& text) { Warn(appui::ToQ(text)); });
  // The panes are created before MakeLinkIcons, which sets pane 0's picture.
  panes_ = std::make_unique<appui::CStatusPanes>(statusBar(), 101);
  MakeLinkIcons();
  FitStatusPanes();
}

void CMainFrame::MakeLinkIcons() {
  // The ring takes the status bar's text colour from the palette now in force, so it shows in
  // every look.
  const QColor ring = QApplication::palette(statusBar()).color(QPalette::WindowText);
  icon_connected_ = LinkIcon(true, ring);
  icon_disconnected_ = LinkIcon(false, ring);
  // The icon matching the last connection state is set again. The guard covers calls made before
  // the panes exist.
  if (panes_) panes_->SetPixmap(0, connected_icon_ ? icon_connected_ : icon_disconnected_);
}

}  // namespace scope::ui
