// One running Brisolt per user and display: a later start on the same
// display (a ".spj" opened from the desktop) hands its document to the
// program that runs there and ends, so two programs never compete for the
// instrument. A start on another X or Wayland display never hands over: its
// document opens on the display it was started on.
//
// The running program listens on a local socket of the user's own (in the
// user's runtime folder, else a per-user name in the temporary folder, open
// to the user only), named after the display (DISPLAY and WAYLAND_DISPLAY,
// escaped so that no name can reach outside that folder). A later start
// connects, sends the document's absolute path as one UTF-8 line and ends.
// The listener takes at most kMaxLine bytes a line; a longer line or a
// connection that sends no whole line within kReadTimeoutMs is dropped
// without effect.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace scope::ui {

// The part of the socket name that stands for the display: "x" and the
// X display's name, then "w" (after a "_" when the X part is there) and the
// Wayland display's name, each left out when empty; in the names every byte
// but letters, digits, '.' and '-' is written as '_' and two hex digits, so
// different displays give different keys. A key longer than 48 characters
// is replaced by "h" and 32 hex digits of its digest. Empty when neither
// display is named.
QString InstanceDisplayKey(const QByteArray& x_display, const QByteArray& wayland_display);

// The socket name for the current user and the display of `display_key`
// (an InstanceDisplayKey).
QString InstanceSocketName(const QString& display_key);

// The socket name for the current user and the display named by DISPLAY
// and WAYLAND_DISPLAY.
QString InstanceSocketName();

// Hands `document` (an absolute path, or empty for a plain start) to the
// program listening on `name`. True when one took it; false when none runs
// (or it does not answer within timeout_ms).
bool HandToRunningInstance(const QString& name, const QString& document, int timeout_ms = 2000);

class CInstanceChannel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxLine = 8192;
  static constexpr int kReadTimeoutMs = 5000;

  explicit CInstanceChannel(QObject* parent = nullptr);
  ~CInstanceChannel() override;

  // Starts listening on `name`; a name left behind by a program that ended
  // without closing it is taken over. False when it cannot listen.
  bool Listen(const QString& name);

 signals:
  // A later start's document (an empty text for a plain start).
  void documentArrived(const QString& path);

 private:
  void OnConnection();
  void OnReadable(QLocalSocket* socket);
  QLocalServer* server_;
};

}  // namespace scope::ui
