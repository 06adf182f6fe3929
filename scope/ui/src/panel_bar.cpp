#include "scope/ui/panel_bar.h"

#include <common/appui/ui_thread_calls.h>

#include <map>
#include <memory>
#include <mutex>

#include <QEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QVBoxLayout>

#include "scope/ui/commands.h"
#include "scope/ui/model_access.h"

namespace scope::ui {

PanelType PanelTypeForCommand(int command) {
  switch (command) {
    case cmd::kMeasure:
      return PanelType::Measure;
    case cmd::kDDS:
      return PanelType::Generator;
    case cmd::kLA:
      return PanelType::Logic;
    default:
      return PanelType::Math;
  }
}

namespace {
constexpr int kFFTOperator = 5;
}  // namespace

QSize PanelSize(PanelType type, int math_operator) {
  switch (type) {
    case PanelType::Measure:
      return QSize(400, 300);
    case PanelType::Generator:
      return QSize(300, 250);
    case PanelType::Logic:
      return QSize(200, 100);
    case PanelType::Math:
      break;
  }
  return math_operator == kFFTOperator ? QSize(300, 300) : QSize(300, 200);
}

// ---------------------------------------------------------------- the pop-up

CDialogPopup::CDialogPopup(PanelType type, IScopeModel* model, const PanelFactories& factories, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), type_(type) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("CDialogPopup"));
  const int op = model != nullptr ? model->MathOperator() : 0;
  const PanelFactories::Factory* factory = nullptr;
  switch (type) {
    case PanelType::Math:
      fft_ = op == kFFTOperator;
      factory = fft_ ? &factories.fft : &factories.math;
      break;
    case PanelType::Measure:
      factory = &factories.measure;
      break;
    case PanelType::Generator:
      factory = &factories.generator;
      break;
    case PanelType::Logic:
      factory = &factories.logic;
      break;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (factory != nullptr && *factory) panel_ = (*factory)(this);
  if (panel_ == nullptr) panel_ = new QWidget(this);  // no such panel: an empty one
  if (panel_->parentWidget() != this) panel_->setParent(this);
  layout->addWidget(panel_);
  // The size given for the panel, grown where its texts need more room in
  // the font in use.
  setFixedSize(PanelSize(type, op).expandedTo(minimumSizeHint()));
}

CDialogPopup::~CDialogPopup() = default;

void CDialogPopup::OpenUnder(QWidget* anchor) {
  if (anchor != nullptr) move(anchor->mapToGlobal(QPoint(0, anchor->height())));
  show();
  activateWindow();
  if (panel_ != nullptr) panel_->setFocus();
}

void CDialogPopup::changeEvent(QEvent* e) {
  QFrame::changeEvent(e);
  // Losing activation closes the pop-up (later, not inside the event). Qt
  // itself closes a pop-up on a click outside it and when the application
  // loses activation; this covers a window of the application taking it.
  if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CDialogPopup::keyPressEvent(QKeyEvent* e) {
  // Enter never closes the panel; Escape does.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QFrame::keyPressEvent(e);
}

CDialogPopup* OpenPanelPopup(int command, QWidget* button, IScopeModel* model, const PanelFactories& factories) {
  if (button == nullptr || !button->isEnabled()) return nullptr;
  auto* popup = new CDialogPopup(PanelTypeForCommand(command), model, factories, button->window());
  popup->OpenUnder(button);
  return popup;
}

CDialogPopup* PopupOf(QWidget* panel) {
  for (QWidget* w = panel; w != nullptr; w = w->parentWidget())
    if (auto* p = qobject_cast<CDialogPopup*>(w)) return p;
  return nullptr;
}

// ---------------------------------------------------------------- panel windows

namespace {

struct WindowEntry {
  QObject* object = nullptr;  // alive while registered: panels unregister before they go
  std::shared_ptr<std::function<void(const plat::Message&)>> receive;
};

struct PanelWindows {
  std::mutex lock;
  std::map<plat::WindowId, WindowEntry> windows;
  plat::WindowId next = 0x1000;  // the main frame is 1
};

PanelWindows& Windows() {
  static PanelWindows w;
  return w;
}

}  // namespace

plat::WindowId RegisterPanelWindow(QObject* panel, std::function<void(const plat::Message&)> receive) {
  if (panel == nullptr) return 0;
  PanelWindows& all = Windows();
  std::lock_guard<std::mutex> hold(all.lock);
  const plat::WindowId id = all.next++;
  all.windows[id] = WindowEntry{panel, std::make_shared<std::function<void(const plat::Message&)>>(std::move(receive))};
  return id;
}

void UnregisterPanelWindow(plat::WindowId id) {
  PanelWindows& all = Windows();
  std::lock_guard<std::mutex> hold(all.lock);
  all.windows.erase(id);
}

bool PostToPanelWindow(plat::WindowId id, plat::Message msg) {
  if (id == 0) return false;
  PanelWindows& all = Windows();
  std::lock_guard<std::mutex> hold(all.lock);
  const auto it = all.windows.find(id);
  if (it == all.windows.end()) return false;
  auto held = std::make_shared<plat::Message>(std::move(msg));
  held->window = id;
  // The panel is the call's context (a panel gone before the call runs
  // drops it) and unregisters under the lock held here, so it is alive now;
  // one that unregistered meanwhile is checked again there.
  return appui::PostToUiThread([id, held] {
    std::shared_ptr<std::function<void(const plat::Message&)>> receive;
    {
      PanelWindows& w = Windows();
      std::lock_guard<std::mutex> relock(w.lock);
      const auto found = w.windows.find(id);
      if (found == w.windows.end()) return;
      receive = found->second.receive;
    }
    if (receive && *receive) (*receive)(*held);
  });
}

}  // namespace scope::ui
