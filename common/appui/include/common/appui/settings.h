// A program's persistent values in Qt's per-user settings store, under an
// organisation, an application and a group of its own. Every value read back
// is validated by the caller's rule; a missing or bad value gives the
// caller's fallback.
#pragma once

#include <QString>
#include <QVariant>

namespace appui {

class AppSettings {
 public:
  AppSettings(QString organization, QString application, QString group);

  const QString& Organization() const { return organization_; }
  const QString& Application() const { return application_; }
  const QString& Group() const { return group_; }

  // The stored value, or an invalid QVariant when there is none.
  QVariant Value(const QString& key) const;
  // A whole decimal number (surrounding blanks allowed) within lo..hi;
  // anything else (missing, not a number, out of range) gives `fallback`.
  int ReadInt(const QString& key, int fallback, int lo, int hi) const;
  // Stores and flushes at once, so a crash later loses nothing.
  void WriteInt(const QString& key, int value) const;
  // Removes every value of the application (tests start clean with it).
  void Clear() const;

 private:
  QString organization_;
  QString application_;
  QString group_;
};

}  // namespace appui
