#include "scope/ui/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace scope::ui {
namespace {

constexpr int kMaxKeyLength = 48;

// One display name as part of a file name: letters, digits, '.' and '-'
// stay, every other byte becomes '_' and its two hex digits, so two
// different names never meet and none holds a '/'.
QString EscapedDisplay(const QByteArray& name) {
  static const char kHex[] = "0123456789abcdef";
  QString out;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
      out.append(QChar(c));
    } else {
      out.append(QChar('_'));
      out.append(QChar(kHex[c >> 4]));
      out.append(QChar(kHex[c & 15]));
    }
  }
  return out;
}

}  // namespace

QString InstanceDisplayKey(const QByteArray& x_display, const QByteArray& wayland_display) {
  QString key;
  if (!x_display.isEmpty()) key += QStringLiteral("x") + EscapedDisplay(x_display);
  // A literal "_w" is never an escape: it parts the two names.
  if (!wayland_display.isEmpty())
    key += (key.isEmpty() ? QStringLiteral("w") : QStringLiteral("_w")) + EscapedDisplay(wayland_display);
  if (key.size() <= kMaxKeyLength) return key;
  // A name too long for a socket's path: its digest stands for it.
  QByteArray both = x_display;
  both.append('\0');
  both.append(wayland_display);
  return QStringLiteral("h") +
         QString::fromLatin1(QCryptographicHash::hash(both, QCryptographicHash::Sha256).toHex().left(32));
}

QString InstanceSocketName(const QString& display_key) {
  const QString suffix = display_key.isEmpty() ? QString() : QStringLiteral("-") + display_key;
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty() && QDir(runtime).exists())
    return QDir(runtime).filePath(QStringLiteral("brisolt-instance") + suffix);
  // Without a runtime folder the name is per user in the temporary folder;
  // the socket itself is open to its owner only.
  return QStringLiteral("brisolt-instance-%1").arg(static_cast<qulonglong>(::getuid())) + suffix;
}

QString InstanceSocketName() {
  return InstanceSocketName(InstanceDisplayKey(qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")));
}

bool HandToRunningInstance(const QString& name, const QString& document, int timeout_ms) {
  QLocalSocket socket;
  socket.connectToServer(name, QIODevice::ReadWrite);
  if (!socket.waitForConnected(timeout_ms)) return false;
  QByteArray line = document.toUtf8();
  line.replace('\n', ' ');  // one line, whatever the name holds
  line.append('\n');
  if (line.size() > CInstanceChannel::kMaxLine) return false;
  socket.write(line);
  if (!socket.waitForBytesWritten(timeout_ms)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeout_ms);
  return true;
}

CInstanceChannel::CInstanceChannel(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &CInstanceChannel::OnConnection);
}

CInstanceChannel::~CInstanceChannel() = default;

bool CInstanceChannel::Listen(const QString& name) {
  // Another program answering on the name keeps it (the socket options make
  // the listener replace whatever the name holds).
  {
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(200)) return false;
  }
  if (server_->listen(name)) return true;
  if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
  // A name left behind by a program that ended without closing it.
  QLocalServer::removeServer(name);
  return server_->listen(name);
}

void CInstanceChannel::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
    // A caller that never sends a whole line is dropped.
    QTimer::singleShot(kReadTimeoutMs, socket, [socket] { socket->abort(); });
    OnReadable(socket);
  }
}

void CInstanceChannel::OnReadable(QLocalSocket* socket) {
  if (socket->property("done").toBool()) {
    socket->readAll();
    return;
  }
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kMaxLine) {
      socket->setProperty("done", true);
      socket->abort();
    }
    return;
  }
  const QByteArray line = socket->readLine(kMaxLine + 1);
  socket->setProperty("done", true);
  if (line.size() > kMaxLine || !line.endsWith('\n')) {
    socket->abort();
    return;
  }
  emit documentArrived(QString::fromUtf8(line.chopped(1)));
}

}  // namespace scope::ui
