#include "scope/ui/startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

#include <common/appui/close_signals.h>
#include <common/appui/message_box.h>

#include "scope/ui/added_texts.h"
#include "scope/ui/main_frame.h"
#include "scope/ui/model_access.h"
#include "scope/ui/product_model.h"
#include "scope/ui/single_instance.h"

// The icons are compiled into this library; make sure the linker keeps them.
static void InitIconResources() { Q_INIT_RESOURCE(brisolt_icons); }

namespace scope::ui {

CBrisoltDoc::CBrisoltDoc() : model_(CreateProductModel()) {}
CBrisoltDoc::~CBrisoltDoc() = default;

bool CBrisoltDoc::Open(const QString& path, QString* error) { return LoadDocumentFile(model_.get(), path, error); }

QString DocumentFromArguments(const QStringList& arguments) {
  for (int i = 1; i < arguments.size(); ++i)
    if (arguments[i].endsWith(QStringLiteral(".spj"), Qt::CaseInsensitive)) return arguments[i];
  return QString();
}

void OpenDocumentInFrame(CBrisoltDoc& doc, CMainFrame& frame, const QString& file) {
  if (file.isEmpty()) return;
  QString error;
  if (doc.Open(file, &error))
    frame.SetDocumentPath(file);
  else
    QMessageBox::warning(&frame, appui::MessageCaption(), DocumentNotOpenedMessage(file, error));
}

QIcon BrisoltIcon() {
  InitIconResources();
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/brisolt/icons/brisolt-%1.png").arg(size), QSize(size, size));
  return icon;
}

int RunBrisolt(QApplication& app) {
  // Every window without an icon of its own (frame, dialogs, About) shows it.
  app.setWindowIcon(BrisoltIcon());
  QString file = DocumentFromArguments(app.arguments());
  if (!file.isEmpty()) file = QFileInfo(file).absoluteFilePath();
  // A program already running takes the document; this start ends. A
  // start without a document runs as before.
  const QString name = InstanceSocketName();
  if (!file.isEmpty() && HandToRunningInstance(name, file)) return 0;

  CBrisoltDoc doc;
  CMainFrame frame;
  CInstanceChannel channel;
  channel.Listen(name);  // without it every start runs on its own, as before
  // The frame reads it into the document's model as a start with it does.
  QObject::connect(&channel, &CInstanceChannel::documentArrived, &frame, [&frame](const QString& path) {
    frame.OpenDocument(path);
    frame.showNormal();
    frame.raise();
    frame.activateWindow();
  });
  OpenDocumentInFrame(doc, frame, file);
  // From the frame's showing on, Ctrl+C, kill and a session's end close it
  // as its close box does (before, nothing is there to save or close).
  appui::CloseOnTerminationSignals(&frame);
  frame.show();
  frame.InitAfterShow(doc.Model());
  return app.exec();
}

}  // namespace scope::ui
