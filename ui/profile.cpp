#include "ui/profile.h"

#include <QSettings>

namespace {

QString Path(const QString& section, const QString& key) { return section + '/' + key; }

}  // namespace

QString GetProfileString(const QString& section, const QString& key) {
  QSettings settings(QStringLiteral("Quendal"), QStringLiteral("Morlin"));
  return settings.value(Path(section, key)).toString();
}

int GetProfileInt(const QString& section, const QString& key) {
  QSettings settings(QStringLiteral("Quendal"), QStringLiteral("Morlin"));
  return settings.value(Path(section, key)).toInt();
}

bool HasProfileEntry(const QString& section, const QString& key) {
  QSettings settings(QStringLiteral("Quendal"), QStringLiteral("Morlin"));
  return settings.contains(Path(section, key));
}

bool WriteProfileString(const QString& section, const QString& key, const QString& value) {
  QSettings settings(QStringLiteral("Quendal"), QStringLiteral("Morlin"));
  settings.setValue(Path(section, key), value);
  settings.sync();
  return settings.status() == QSettings::NoError;
}

bool WriteProfileInt(const QString& section, const QString& key, int value) {
  QSettings settings(QStringLiteral("Quendal"), QStringLiteral("Morlin"));
  settings.setValue(Path(section, key), value);
  settings.sync();
  return settings.status() == QSettings::NoError;
}
