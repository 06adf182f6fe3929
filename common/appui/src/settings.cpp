/*
 * Reads and writes values under one organization, application and group through QSettings. Each
 * call opens its own QSettings, and writes are synced before it returns.
 */
#include "common/appui/settings.h"

#include <utility>

#include <QSettings>

namespace appui {

AppSettings::AppSettings(QString organization, QString application, QString group)
    : organization_(std::move(organization)), application_(std::move(application)), group_(std::move(group)) {}

QVariant AppSettings::Value(const QString& key) const {
  QSettings s(organization_, application_);
  s.beginGroup(group_);
  return s.value(key);
}

// Only an integer text within lo..hi inclusive is taken, after trimming: " 42 " with 0..100 gives
// 42, while "150" or "x" give the fallback.
int AppSettings::ReadInt(const QString& key, int fallback, int lo, int hi) const {
  const QVariant v = Value(key);
  if (!v.isValid()) return fallback;
  bool ok = false;
  const int n = v.toString().trimmed().toInt(&ok);
  if (!ok || n < lo || n > hi) return fallback;
  return n;
}

void AppSettings::WriteInt(const QString& key, int value) const {
  QSettings s(organization_, application_);
  s.beginGroup(group_);
  s.setValue(key, value);
  s.endGroup();
  s.sync();
}

// No group is begun here, so every key of the organization and application goes, not just
// group_'s.
void AppSettings::Clear() const {
  QSettings s(organization_, application_);
  s.clear();
  s.sync();
}

}  // namespace appui
