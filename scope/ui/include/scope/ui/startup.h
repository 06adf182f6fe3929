// The application's start-up: the document and its model, the main frame,
// a ".spj" named on the command line, the frame's start after it is shown.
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

// Hands a named document to a Brisolt already running for this user and
// ends (a start without a document never does); otherwise builds the
// document and the frame, loads the named document, listens for later
// starts (their documents open here), shows the frame, starts it and runs
// the event loop.
int RunBrisolt(QApplication& app);

}  // namespace scope::ui
