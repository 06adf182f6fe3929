/*
 * Builds and runs the editor's main window: a command registry whose actions drive the menus, the
 * toolbar buttons and the four spin entries, the view over the document, and status panes with a
 * clock. Commands change the document's CProduct and then call ModelChanged, which repaints the
 * view and refreshes enabled and checked states. Settings are read in InitAfterShow, which must
 * follow the constructor and the window's show, and written once on destruction. Imports and
 * exports report through message boxes built from language texts, with the built-in English as a
 * fallback. A download runs on a background job inside a nested event loop under a non-modal
 * progress box, with job_ gating new downloads and the window's close.
 */
#include "editor/app/main_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "common/appui/about_box.h"
#include "common/appui/commands.h"
#include "common/appui/control_fit.h"
#include "common/appui/help.h"
#include "common/appui/language_menu.h"
#include "common/appui/looks.h"
#include "common/appui/printer.h"
#include "common/appui/qt_lang.h"
#include "common/appui/settings.h"
#include "common/appui/status_bar.h"
#include "common/appui/toolbars.h"
#include "common/appui/ui_thread_calls.h"
#include "common/format/numtext.h"
#include "common/lang/added_texts.h"
#include "common/lang/langres.h"
#include "common/transport/device.h"
#include "editor/app/commands.h"
#include "editor/app/document.h"
#include "editor/app/toolbar_controls.h"
#include "editor/app/view.h"
#include "platform/file/regular_file.h"
#include "platform/trace/trace.h"

namespace quennet::app {
namespace {

// These four arrays run in parallel: entry i of each belongs to the same spin field, its command,
// its label command and its label's text id.
constexpr SpinField kFields[4] = {SpinField::Cycles, SpinField::Minimum, SpinField::Maximum, SpinField::Duty};
constexpr int kSpinCommands[4] = {cmd::kCycles, cmd::kMinimum, cmd::kMaximum, cmd::kDuty};
constexpr int kLabelCommands[4] = {cmd::kCyclesLabel, cmd::kMinimumLabel, cmd::kMaximumLabel, cmd::kDutyLabel};
constexpr int kLabelTexts[4] = {10009, 10010, 10011, 10012};

// Language texts of the messages this program adds to the original's (the
// built-in English in editor/res/default.lug): the CSV and ARB refusals, the
// download's progress box and the print failure (appui::kPrintFailedText).
constexpr int kCsvNotOneNumberText = 10120;  // "The CSV file holds a line that is not one number!"
constexpr int kCsvLineText = 10121;          // "Line %1: %2."
constexpr int kCsvEmptyLineText = 10122;     // "an empty line"
constexpr int kCsvFoundText = 10123;         // "found \"%1\""
constexpr int kCsvValueIsText = 10124;       // "the value is %1", with 10125..10127
constexpr int kCsvNoValueText = 10128;       // "The CSV file holds no value!"
constexpr int kArbSizeText = 10129;          // "The file holds %1 bytes; an ARB file holds %2."
constexpr int kArbCodeText = 10130;          // "Sample %1 holds the code %2; ..."
constexpr int kLookingText = 10140;          // "Looking for the instrument..."
constexpr int kDownloadingText = 10141;      // "Downloading the waveform data..."
constexpr int kCancellingText = 10142;       // "Cancelling the download..."
constexpr int kClosingText = 10143;          // "Closing after the download..."

// The reasons a CSV value is refused, as the reader names them, and their texts.
struct ReasonText {
  const char* reason;
  int text;
};
// The reason strings must match the reader's detail text exactly; a reason not listed here is
// shown as it came.
constexpr ReasonText kCsvReasons[] = {{"infinite", 10125}, {"not a number (NaN)", 10126}, {"out of range", 10127}};

// Returns the command's position in kSpinCommands, or -1 for any command that is not one of the
// four spins.
int IndexOfSpin(int command) {
  for (int i = 0; i < 4; ++i)
    if (kSpinCommands[i] == command) return i;
  return -1;
}

// Room beside a title for the window manager's icon and buttons.
constexpr int kTitleBarExtra = 160;

// Widens a small dialog so that a title bar shows its whole title: the
// title in a bold face of the dialog's font, and room for the buttons.
void KeepTitleWhole(QWidget* dialog) {
  QFont bold = dialog->font();
  bold.setBold(true);
  // For example, a bold title 200 px wide asks for 360 px, unless the dialog's size hint is
  // already wider.
  const int title = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + kTitleBarExtra;
  dialog->setMinimumWidth(std::max(dialog->sizeHint().width(), title));
}

}  // namespace

CMainFrame::CMainFrame(FrameOptions options, QWidget* parent) : QMainWindow(parent), options_(std::move(options)) {
  // The queue of calls from other threads is made here, before any of them.
  appui::UiThreadCalls::Instance();
  setWindowTitle(QString::fromLatin1(kFrameTitle));
  setMinimumSize(1248, 700);
  doc_ = std::make_unique<CQuennetDoc>();
  registry_ = std::make_unique<appui::CommandRegistry>(this);
  settings_ = std::make_unique<appui::AppSettings>(QStringLiteral("Varoxa Quennet New KLX300R"),
                                                   QStringLiteral("Quennet"), QStringLiteral("Workspace"));
  printer_ = std::make_unique<appui::CPrinterController>(appui::CPrinterController::Paper::KeepChosen);
  look_ = appui::ApplyApplicationLook(
      settings_->ReadInt(QStringLiteral("ApplicationLook"), appui::kLookDefault, appui::kLookFirst, appui::kLookLast),
      appui::kLookDefault);

  // The language table: the built-in file written out, the files listed,
  // the index chosen last.
  appui::SetUpLanguageTable(
      table_, LanguageProgram::Editor, appui::FromQ(options_.language_folder), std::string(),
      settings_->ReadInt(QStringLiteral("Lanuage"), -1, -1, cmd::kLanguageLast - cmd::kLanguageFirst));
  SetMainLanguageTable(&table_);

  // Commands are registered before the menus and toolbar are built, because both fetch their
  // actions from the registry by id.
  RegisterCommands();
  BuildMenus();
  BuildToolBar();

  // The view comes after the toolbar; ModelChanged tolerates a null view_ until then.
  view_ = new CQuennetView(doc_.get(), this);
  view_->onModelChanged = [this] { registry_->Refresh(); };
  setCentralWidget(view_);

  panes_ = std::make_unique<appui::CStatusPanes>(statusBar(), kStatusFirstPane);
  // Each status text from the product goes into pane 1, and the pane is re-fitted so that the text
  // fits.
  Product().onStatusText = [this](std::string text) { ShowCursorText(appui::ToQ(text)); };
  FitCursorPane();
  panes_->ShowClock(QDateTime::currentDateTime());
  clock_ = new QTimer(this);
  clock_->setInterval(500);
  // The clock pane is redrawn every 500 ms.
  connect(clock_, &QTimer::timeout, this, [this] { panes_->ShowClock(QDateTime::currentDateTime()); });
  clock_->start();

  language_menu_ = std::make_unique<appui::CLanguageMenu>(
      table_, *registry_, cmd::kLanguageDefault,
      [this](int index) { settings_->WriteInt(QStringLiteral("Lanuage"), index); }, [this] { Relabel(); });
  language_menu_->SetMenus(menuBar(), lang_menu_);
  registry_->Refresh();
}

CMainFrame::~CMainFrame() {
  // The job is cancelled and joined first, so the download thread has ended before the settings
  // are saved and the members go away.
  job_.Cancel();
  job_.Join();
  SaveSettings();
  // Cleared so that the product no longer calls into this window while the window is torn down.
  Product().onStatusText = nullptr;
  // The view refers to the document: it goes first.
  delete view_;
  view_ = nullptr;
  SetMainLanguageTable(nullptr);
}

CProduct& CMainFrame::Product() { return doc_->Product(); }

// Unknown fields give nullptr.
CMyToolBarSpinCtrl* CMainFrame::Spin(SpinField field) const {
  for (int i = 0; i < 4; ++i)
    if (kFields[i] == field) return spins_[i];
  return nullptr;
}

namespace {
// The built-in English text of a key, for a table that lacks it (a language
// file without the key, or a built-in file that could not be written out):
// a message box never comes up empty.
std::string BuiltInText(int id) {
  // Built once, on the first call, from the built-in language file: each line "key=text" with its
  // trailing CR stripped, for example "123=Abc\r" giving 123 mapped to "Abc". Lines without '=' or
  // with a key that does not parse are skipped, and for a repeated key emplace keeps the first.
  static const std::map<int, std::string> texts = [] {
    std::map<int, std::string> out;
    const auto bytes = BuiltInLanguageFile(LanguageProgram::Editor);
    std::string line;
    auto take = [&out, &line] {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t eq = line.find('=');
      std::int32_t key = 0;
      if (eq != std::string::npos && numtext::ParseInt32(line.substr(0, eq), &key))
        out.emplace(key, line.substr(eq + 1));
      line.clear();
    };
    for (unsigned char c : bytes) {
      if (c == '\n')
        take();
      else
        line.push_back(static_cast<char>(c));
    }
    // Takes the last line too, when the file does not end in a newline.
    take();
    return out;
  }();
  const auto it = texts.find(id);
  // An id the file lacks gives an empty string.
  return it == texts.end() ? std::string() : it->second;
}
}  // namespace

QString CMainFrame::Text(int id) const {
  std::string text = table_.GetText(id);
  // The current table comes first; only an empty text falls back to the built-in English.
  if (text.empty()) text = BuiltInText(id);
  return appui::ToQ(text);
}

QString CMainFrame::FileReasonText(const std::string& reason) const {
  // Only the not-a-regular-file reason is swapped for its translated text; any other reason is
  // shown as the file layer gave it.
  return reason == plat::FileErrorText(plat::FileError::NotRegular) ? Text(kNotRegularFileText) : appui::ToQ(reason);
}

void CMainFrame::Message(const QString& text) { appui::ShowMessage(this, options_.message_hook, text, false); }

void CMainFrame::Warning(const QString& text) { appui::ShowWarning(this, options_.message_hook, text); }

void CMainFrame::RegisterCommands() {
  appui::CommandRegistry& r = *registry_;
  // One command for each of the seven shape types in kShapeOfType.
  for (int type = 0; type < 7; ++type) r.Add(cmd::kShapeOfType[type], [this, type] { ChooseShape(type); });
  r.Add(
      cmd::kFreehand,
      [this] {
        Product().ToggleDrawMode(1);
        ModelChanged();
      },
      {}, [this]() -> std::optional<bool> { return Product().drawMode == 1; });
  r.Add(
      cmd::kLines,
      [this] {
        Product().ToggleDrawMode(2);
        ModelChanged();
      },
      {}, [this]() -> std::optional<bool> { return Product().drawMode == 2; });
  r.Add(
      cmd::kZoomFull,
      [this] {
        Product().ZoomToFull();
        ModelChanged();
      },
      [this] { return Product().zoomLevel > 0; });
  r.Add(
      cmd::kZoomIn,
      [this] {
        Product().SetZoomMode(1);
        ModelChanged();
      },
      [this] { return Product().zoomLevel < kMaxZoomLevel; },
      [this]() -> std::optional<bool> { return Product().zoomMode == 1; });
  r.Add(
      cmd::kZoomOut,
      [this] {
        Product().SetZoomMode(2);
        ModelChanged();
      },
      [this] { return Product().zoomLevel > 0; }, [this]() -> std::optional<bool> { return Product().zoomMode == 2; });
  for (int i = 0; i < 4; ++i) {
    const SpinField f = kFields[i];
    // The spin commands have no action of their own, since entries arrive through OnSpinEntered
    // and OnSpinStepped; the registry only enables them by the current wave type.
    r.Add(kSpinCommands[i], {}, [this, f] { return SpinEnabled(f, Product().WaveTypeCode()); });
  }
  r.Add(cmd::kSamples, [this] {
    // The samples box has the single entry 8192, so choosing it always sets kMaxSamples.
    Product().SetSampleCount(kMaxSamples);
    ModelChanged();
  });
  r.Add(cmd::kDefaultSetup, [this] {
    Product().ResetDefaults();
    // The spin entries are rewritten so that they show the reset values.
    ShowSpinValues();
    ModelChanged();
  });
  r.Add(cmd::kImportCsv, [this] { ImportFile(false); });
  r.Add(cmd::kExportCsv, [this] { ExportFile(false); });
  r.Add(cmd::kImportArb, [this] { ImportFile(true); });
  r.Add(cmd::kExportArb, [this] { ExportFile(true); });
  r.Add(
      cmd::kDownload, [this] { Download(); }, [this] { return !job_.Running(); });
  r.Add(cmd::kPrint, [this] { Print(); });
  // Preview paints through the same PrintTo path as printing.
  r.Add(cmd::kPrintPreview, [this] { printer_->Preview(this, [this](QPrinter* p) { PrintTo(p); }); });
  r.Add(cmd::kPrintSetup, [this] { printer_->PageSetup(this); });
  r.Add(cmd::kExit, [this] { close(); });
  r.Add(cmd::kAbout, [this] {
    appui::CAboutDlg about(&table_, QStringLiteral("Quennet Ver1.0.0.1"), this);
    about.exec();
  });
  r.Add(cmd::kHelpContents, [this] { appui::OpenHelp(this, options_.message_hook, QStringLiteral("quennet")); });
  for (int look = appui::kLookFirst; look <= appui::kLookLast; ++look) {
    // Looks without a name get no command, so BuildMenus checks Has before adding a look item.
    if (appui::LookName(look).isEmpty()) continue;
    r.Add(
        look,
        [this, look] {
          look_ = appui::ApplyApplicationLook(look, look_);
          settings_->WriteInt(QStringLiteral("ApplicationLook"), look_);
          registry_->Refresh();
        },
        {}, [this, look]() -> std::optional<bool> { return look_ == look; });
  }
}

void CMainFrame::BuildMenus() {
  appui::CommandRegistry& r = *registry_;
  // The registry's own action is given its English text and added, so the menu item shares the
  // action's enabled and checked state.
  auto item = [&r](QMenu* menu, int id, const char* text) {
    QAction* a = r.Action(id);
    a->setText(QString::fromLatin1(text));
    menu->addAction(a);
    return a;
  };
  file_menu_ = menuBar()->addMenu(QStringLiteral("&File"));
  item(file_menu_, cmd::kImportCsv, "Import from CSV");
  item(file_menu_, cmd::kExportCsv, "Export as CSV");
  file_menu_->addSeparator();
  item(file_menu_, cmd::kImportArb, "Import from ARB");
  item(file_menu_, cmd::kExportArb, "Export as ARB");
  file_menu_->addSeparator();
  item(file_menu_, cmd::kPrint, "&Print...")->setShortcut(QKeySequence::Print);
  item(file_menu_, cmd::kPrintPreview, "Print Pre&view");
  item(file_menu_, cmd::kPrintSetup, "P&rint Setup...");
  file_menu_->addSeparator();
  item(file_menu_, cmd::kExit, "&Exit");

  about_menu_ = menuBar()->addMenu(QStringLiteral("&About"));
  item(about_menu_, cmd::kHelpContents, "&Content");
  item(about_menu_, cmd::kAbout, "About...");
  about_menu_->addSeparator();
  look_menu_ = about_menu_->addMenu(QStringLiteral("&Application Look"));
  const std::pair<int, const char*> looks[] = {{210, "&Default Style"}, {209, "&Gray Style"},   {215, "&Blue Style"},
                                               {216, "B&lack Style"},   {217, "&Silver Style"}, {218, "&Aqua Style"}};
  for (const auto& [id, text] : looks)
    if (r.Has(id)) item(look_menu_, id, text);
  lang_menu_ = about_menu_->addMenu(QStringLiteral("Lanuage"));
  for (QMenu* m : {file_menu_, about_menu_, look_menu_, lang_menu_})
    connect(m, &QMenu::aboutToShow, this, [this] { registry_->Refresh(); });
}

void CMainFrame::BuildToolBar() {
  using appui::SlotKind;
  toolbar_ = new appui::CMyToolBar(129, QStringLiteral("Standard"), this, EditorToolbarRule());
  toolbar_->setIconSize(QSize(24, 24));
  std::vector<appui::ToolbarSlot> layout;
  // Slot fields other than the kind and command stay zero or null for plain buttons and
  // separators.
  auto button = [&layout](int command) { layout.push_back({SlotKind::Button, command, 0, nullptr, 0}); };
  auto separator = [&layout] { layout.push_back({SlotKind::Separator, 0, 0, nullptr, 0}); };
  for (int command : cmd::kShapeOfType) button(command);
  separator();
  button(cmd::kFreehand);
  button(cmd::kLines);
  separator();
  button(cmd::kZoomFull);
  button(cmd::kZoomIn);
  button(cmd::kZoomOut);
  separator();
  button(cmd::kDownload);
  button(cmd::kDefaultSetup);
  separator();
  toolbar_->Build(layout, *registry_, {}, {});

  // Starting texts only; InitAfterShow replaces them with the product's values through
  // ShowSpinValues.
  const char* initial[4] = {"2", "-50", "50", "50"};
  for (int i = 0; i < 4; ++i) {
    toolbar_->AddControl(kLabelCommands[i], new appui::CToolbarLabel(kLabelCommands[i], Text(kLabelTexts[i]), 0));
    auto* spin = new CMyToolBarSpinCtrl(kSpinCommands[i], QString::fromLatin1(initial[i]), i == 0 ? 3 : 0, i == 0);
    spins_[i] = spin;
    connect(spin, &CMyToolBarSpinCtrl::Entered, this, &CMainFrame::OnSpinEntered);
    connect(spin, &CMyToolBarSpinCtrl::Stepped, this, &CMainFrame::OnSpinStepped);
    toolbar_->AddControl(kSpinCommands[i], spin);
    // Binding lets the registry enable and disable each spin along with its command.
    registry_->Bind(kSpinCommands[i], spin);
  }
  auto* samples = new appui::CMyToolBarComboBoxButton();
  samples->addItem(QStringLiteral("8192"));
  samples->setCurrentIndex(0);
  samples->setFixedWidth(70);
  // The command runs on every pick, even a repeat of the same item, and goes through Execute, so a
  // disabled command is ignored.
  connect(samples, &QComboBox::activated, this, [this](int) { Execute(cmd::kSamples); });
  toolbar_->AddControl(cmd::kSamples, samples);
  addToolBar(Qt::TopToolBarArea, toolbar_);
}

void CMainFrame::InitAfterShow() {
  CProduct& p = Product();
  p.drawingEnabled = true;
  // Gives nullopt when the key is absent or its trimmed text is not an integer; for example " 42 "
  // gives 42 and "abc" gives nullopt with a trace line.
  auto stored = [this](const char* key) -> std::optional<long long> {
    const QVariant v = settings_->Value(QString::fromLatin1(key));
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    const long long n = v.toString().trimmed().toLongLong(&ok);
    if (!ok) {
      plat::DebugTrace("Settings: a stored value that is no number takes its default\n");
      return std::nullopt;
    }
    return n;
  };
  StoredSettings s;
  s.duty = stored("DutyCycle");
  s.maximum = stored("DataMax");
  s.minimum = stored("DataMin");
  s.cycles = stored("Cycles");
  s.waveType = stored("WaveType");
  s.samples = stored("Samples");
  ApplySettings(ValidateSettings(s), p);
  // The spins are refreshed after the settings are applied, so they show the applied values.
  ShowSpinValues();
  language_menu_->Build();
  // The language menu is built first, then the item for the table's current index is marked.
  language_menu_->SetLanguage(table_.GetCurrentIndex());
  ModelChanged();
}

void CMainFrame::SaveSettings() {
  // Writes only once, however many times it is called.
  if (saved_) return;
  saved_ = true;
  const CProduct& p = Product();
  settings_->WriteInt(QStringLiteral("Samples"), p.SampleCount());
  settings_->WriteInt(QStringLiteral("WaveType"), p.WaveTypeCode());
  settings_->WriteInt(QStringLiteral("Cycles"), p.Cycles());
  settings_->WriteInt(QStringLiteral("DataMin"), p.Minimum());
  settings_->WriteInt(QStringLiteral("DataMax"), p.Maximum());
  settings_->WriteInt(QStringLiteral("DutyCycle"), p.Duty());
}

void CMainFrame::Relabel() {
  FitCursorPane();
  for (int i = 0; i < 4; ++i) toolbar_->SetButtonText(kLabelCommands[i], Text(kLabelTexts[i]));
  // The default-setup button takes its text from the table under its own command id.
  if (QToolButton* b = toolbar_->Button(cmd::kDefaultSetup)) b->setText(Text(cmd::kDefaultSetup));
  toolbar_->updateGeometry();
}

void CMainFrame::ShowCursorText(const QString& text) {
  panes_->SetText(1, text);
  FitCursorPane();
}

void CMainFrame::FitCursorPane() {
  QLabel* pane = panes_->Label(1);
  if (pane == nullptr) return;
  // Wide enough for the longest reading in this language (every digit the
  // widest) and for what it shows now.
  const QString longest = appui::ToQ(CursorStatusText(appui::FromQ(Text(kCursorAtText)), -1.0, kMaxSamples - 1));
  appui::FitLabelWidth(pane, kCursorPaneWidth, {appui::WidestDigitsText(pane->font(), longest), panes_->Text(1)});
}

void CMainFrame::ShowSpinValues() {
  // Each entry shows the product's current value as a plain integer.
  for (int i = 0; i < 4; ++i) spins_[i]->SetText(appui::ToQ(numtext::Printf("%d", ValueOf(kFields[i], Product()))));
}

void CMainFrame::ModelChanged() {
  // view_ is null before the constructor creates it and after the destructor deletes it.
  if (view_) view_->viewport()->update();
  registry_->Refresh();
}

bool CMainFrame::Execute(int command) {
  // Unknown or disabled commands are not run, and the call returns false.
  if (!registry_->Has(command) || !registry_->IsEnabled(command)) return false;
  return registry_->Execute(command);
}

void CMainFrame::ChooseShape(int type) {
  Product().ChooseShape(type);
  ModelChanged();
}

void CMainFrame::OnSpinEntered(int command, const QString& text) {
  const int i = IndexOfSpin(command);
  // Entries into a field that the current wave type disables are ignored.
  if (i < 0 || !SpinEnabled(kFields[i], Product().WaveTypeCode())) return;
  const TypedValue t = CorrectTyped(kFields[i], appui::FromQ(text), Product());
  // The edit shows the corrected value (unchanged when it was typed so).
  spins_[i]->SetText(appui::ToQ(t.text));
  // The view repaints only when the product reports that the value changed something.
  if (ApplySpinValue(kFields[i], t.value, Product())) ModelChanged();
}

void CMainFrame::OnSpinStepped(int command, int steps) {
  const int i = IndexOfSpin(command);
  if (i < 0 || !SpinEnabled(kFields[i], Product().WaveTypeCode())) return;
  // From what the entry shows, read and limited as a typed entry is (text
  // not entered yet counts too).
  const TypedValue shown = CorrectTyped(kFields[i], appui::FromQ(spins_[i]->Text()), Product());
  // The step starts from the shown value after correction, so a half-typed entry is first limited
  // as a typed one and then stepped.
  const int v = CorrectStep(kFields[i], shown.value, steps, Product());
  spins_[i]->SetText(appui::ToQ(numtext::Printf("%d", v)));
  if (ApplySpinValue(kFields[i], v, Product())) ModelChanged();
}

QString CMainFrame::ChooseFile(FileChoice choice) {
  // A choose_file hook in the options replaces the dialog entirely.
  if (options_.choose_file) return options_.choose_file(choice);
  struct Kind {
    const char* title;
    const char* filter;
    const char* suffix;
    bool save;
  };
  static constexpr Kind kinds[4] = {{"Import from csv", "CSV File(*.csv)", "csv", false},
                                    {"Export as csv", "CSV File(*.csv)", "csv", true},
                                    {"Import from arb", "ARB File(*.arb)", "arb", false},
                                    {"Export as arb", "ARB File(*.arb)", "arb", true}};
  // The table's rows follow FileChoice's integer values 0 to 3: import CSV, export CSV, import
  // ARB, export ARB.
  const Kind& k = kinds[static_cast<int>(choice)];
  QFileDialog dialog(this, QString::fromLatin1(k.title), QString(), QString::fromLatin1(k.filter));
  dialog.setAcceptMode(k.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(k.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QString::fromLatin1(k.suffix));
  // A cancelled dialog or an empty selection gives an empty path, which the callers treat as
  // nothing to do.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

void CMainFrame::ImportFile(bool arb) {
  const QString path = ChooseFile(arb ? FileChoice::ImportArb : FileChoice::ImportCsv);
  if (path.isEmpty()) return;
  const std::string file = appui::FromQ(path);
  const ImportResult r = arb ? ImportArb(Product(), file) : ImportCsv(Product(), file);
  switch (r.status) {
    case ImportResult::Status::Ok:
      ModelChanged();
      Message(Text(10005));
      return;
    case ImportResult::Status::CannotOpen:
      // This message's lead-in is not translated; only the reason may be.
      Warning(QStringLiteral("Can not open file: %1").arg(FileReasonText(r.detail)));
      return;
    case ImportResult::Status::NotANumber: {
      // What is wrong with the file, then where and what was found.
      QString what;
      // A blank line, a found text or a refused value each give a different description of what is
      // wrong.
      if (r.blankLine) {
        what = Text(kCsvEmptyLineText);
      } else if (!r.found.empty()) {
        what = Text(kCsvFoundText).arg(appui::ToQ(r.found));
      } else {
        QString reason = appui::ToQ(r.detail);
        for (const ReasonText& t : kCsvReasons)
          if (r.detail == t.reason) reason = Text(t.text);
        what = Text(kCsvValueIsText).arg(reason);
      }
      // The failure headline, then the line number and the description filling the line text's %1
      // and %2.
      Warning(Text(kCsvNotOneNumberText) + QLatin1Char('\n') + Text(kCsvLineText).arg(QString::number(r.line), what));
      return;
    }
    case ImportResult::Status::NoValue:
      Warning(Text(kCsvNoValueText));
      return;
    case ImportResult::Status::TooShort:
      Warning(Text(10008) + QLatin1Char('\n') +
              Text(kArbSizeText).arg(static_cast<qulonglong>(r.size)).arg(static_cast<qulonglong>(kArbFileBytes)));
      return;
    case ImportResult::Status::CodeTooLarge:
      // The sample number is shown counting from 1.
      Warning(Text(10008) + QLatin1Char('\n') + Text(kArbCodeText).arg(r.sample + 1).arg(r.code));
      return;
    case ImportResult::Status::WrongExtension:
      break;
  }
  // WrongExtension and any status not handled above end with the general import failure for the
  // file kind.
  Warning(Text(arb ? 10008 : 10004));
}

void CMainFrame::ExportFile(bool arb) {
  const QString path = ChooseFile(arb ? FileChoice::ExportArb : FileChoice::ExportCsv);
  if (path.isEmpty()) return;
  CProduct& p = Product();
  // The path is stored in the product before saving, and stays there even if the save fails.
  p.filePath = appui::FromQ(path);
  std::string error;
  const bool ok = arb ? p.SaveArb(&error) : p.SaveCsv(&error);
  if (ok) {
    Message(Text(10006));
    return;
  }
  // A failed ARB save says why in a box of its own before the failure; a
  // failed CSV save says why below it (a full disk, a target that is not a
  // regular file).
  if (arb) Warning(QStringLiteral("Cann't save file: %1").arg(FileReasonText(error)));
  // For ARB, the reason box above is followed by the plain failure; for CSV, the reason is
  // appended under the failure when there is one.
  Warning(arb || error.empty() ? Text(10007) : Text(10007) + QLatin1Char('\n') + FileReasonText(error));
}

void CMainFrame::Download() {
  if (job_.Running()) return;
  CProduct& p = Product();
  brisolt::link::CDevice* device = p.Device();
  DownloadChoice choice;
  choice.position = p.downloadPosition;
  choice.channel = p.downloadChannel;
  // Without a device the dialog starts at connection type 0.
  choice.connection_type = device ? device->m_connectionType : 0;
  choice.address = p.GetDeviceIPAddress();
  {
    CDlgDownload dialog(&table_, &choice, this);
    const bool go =
        options_.run_download_dialog ? options_.run_download_dialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!go) return;
  }
  // The dialog can leave -1 for no selection, so both are clamped into range: -1 becomes 0, and a
  // channel of 5 would become 2.
  p.downloadPosition = std::clamp(choice.position, 0, 3);
  p.downloadChannel = static_cast<std::int16_t>(std::clamp<int>(choice.channel, 0, 2));
  if (device) {
    // The connection and address are stored only when a device exists.
    device->m_connectionType = std::clamp(choice.connection_type, 0, 2);
    device->SetIPAddress(choice.address);
  }

  // Discovery, open and the writes run on a thread of their own; the window
  // keeps painting while this box says what is happening. The box is not
  // modal, so the window's own close still reaches it; the window's
  // controls are off instead until the download has ended.
  QProgressDialog progress(this);
  progress.setWindowTitle(Text(dlg::kDialogText));
  progress.setLabelText(Text(kLookingText));
  progress.setCancelButtonText(Text(dlg::kCancelText));  // "Cancel"
  progress.setRange(0, 0);
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setWindowModality(Qt::NonModal);
  KeepTitleWhole(&progress);
  connect(&progress, &QProgressDialog::canceled, this, &CMainFrame::CancelDownload);
  // progress_ points at this stack object only until it is cleared below, before the box goes out
  // of scope.
  progress_ = &progress;
  QEventLoop loop;
  // The guarded pointer lets a stage post that arrives after the window is gone be dropped.
  const QPointer<CMainFrame> self(this);
  job_.Start(
      &p,
      [self](int stage) {
        appui::PostToUiThread([self, stage] {
          CMainFrame* frame = self.data();
          if (frame != nullptr) frame->ShowDownloadStage(stage);
        });
      },
      // The loop runs until this call: it outlives it.
      [&loop] { appui::PostToUiThread([&loop] { loop.quit(); }); });
  // The controls go off before the box shows; the box stays usable because it is not a child being
  // disabled.
  SetControlsEnabled(false);
  registry_->Refresh();
  progress.show();
  // The nested loop keeps the UI responsive until the job's completion callback posts quit.
  loop.exec();
  // Join after the loop returns gives the thread's result.
  const DownloadResult result = job_.Join();
  const bool cancelled = job_.Cancelled();
  // Cleared before the hide, so no late stage or cancel touches the box.
  progress_ = nullptr;
  progress.hide();
  SetControlsEnabled(true);
  registry_->Refresh();
  if (close_after_download_) {
    // The close is queued with a zero timer, so it runs after this function returns and job_ no
    // longer counts as running, and closeEvent then lets the window close.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  // A cancelled download reports nothing: whatever reached the instrument
  // is not a whole waveform.
  if (cancelled || result == DownloadResult::Cancelled) return;
  // Each DownloadResult value doubles as the id of its message text.
  if (result == DownloadResult::Done)
    Message(Text(static_cast<int>(result)));
  else
    Warning(Text(static_cast<int>(result)));
}

void CMainFrame::CancelDownload() {
  // Does nothing unless a download is running.
  if (!job_.Running()) return;
  if (progress_) {
    progress_->setLabelText(Text(kCancellingText));
    // The first push button in the box is its Cancel button; disabling it stops repeat cancels.
    if (QPushButton* cancel = progress_->findChild<QPushButton*>()) cancel->setEnabled(false);
  }
  job_.Cancel();
}

void CMainFrame::SetControlsEnabled(bool on) {
  // The menus, toolbar and view are switched off; the progress box is separate and stays live.
  menuBar()->setEnabled(on);
  if (toolbar_) toolbar_->setEnabled(on);
  if (view_) view_->setEnabled(on);
}

// The current viewport size is passed so that the document can restore the view's layout after
// rendering the page.
bool CMainFrame::PrintTo(QPrinter* printer) { return doc_->PrintPage(printer, view_->viewport()->rect()); }

void CMainFrame::Print() {
  bool painted = false;
  // painted stays false if the print path never calls back.
  const appui::PrintResult result = printer_->Print(this, [this, &painted](QPrinter* p) { painted = PrintTo(p); });
  if (result == appui::PrintResult::Cancelled) return;
  // A print that did not complete says so: the page not painted, or the
  // printer or its file did not take it.
  QString text = Text(appui::kPrintFailedText);
  if (result == appui::PrintResult::Failed && !printer_->FailureText().empty())
    text += QLatin1Char('\n') + appui::ToQ(printer_->FailureText());
  // A print that reports success but never painted a page still warns.
  if (!painted || result == appui::PrintResult::Failed) Warning(text);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (job_.Running()) {
    // The download is cancelled (the transport ends the read or write in
    // progress and fails every later step); the window closes right after
    // the download thread has ended, without a result box.
    close_after_download_ = true;
    CancelDownload();
    if (progress_) progress_->setLabelText(Text(kClosingText));
    // The window stays open for now; Download closes it through the queued close once the thread
    // has ended.
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void CMainFrame::ShowDownloadStage(int stage) {
  // Stage updates are dropped after a cancel or a close request, so the cancelling or closing text
  // stays visible.
  if (progress_ == nullptr || close_after_download_ || job_.Cancelled()) return;
  // Stage 1 shows the looking text; any other stage shows the downloading text.
  progress_->setLabelText(Text(stage == 1 ? kLookingText : kDownloadingText));
}

}  // namespace quennet::app
