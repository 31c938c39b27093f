#include "ui/last_job.h"

#include "ui/profile.h"

#include <QUrl>

namespace {

const QString kSchemaKey = QStringLiteral("schema");
const QString kTablesKey = QStringLiteral("tables");
// Always written: a section without it holds no job.
const QString kFormatKey = QStringLiteral("format");

QString Encoded(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text, " :~"));
}

QString TableKey(int number) { return QStringLiteral("table%1").arg(number); }

}  // namespace

QString LastJobSection(const QString& user, const QString& host) {
  return QStringLiteral("Job ") + Encoded(user) + '@' + Encoded(host);
}

bool RememberJob(const JobFile& job) {
  const QString section =
      LastJobSection(QString::fromStdString(job.user), QString::fromStdString(job.host));
  bool ok = WriteProfileString(section, kSchemaKey, QString::fromStdString(job.schema));
  ok = WriteProfileInt(section, kTablesKey, static_cast<int>(job.tables.size())) && ok;
  for (std::size_t index = 0; index < job.tables.size(); ++index) {
    ok = WriteProfileString(section, TableKey(static_cast<int>(index) + 1),
                            QString::fromStdString(job.tables[index])) &&
         ok;
  }
  for (const OptionField& field : OptionFields()) {
    ok = WriteProfileString(section, QString::fromLatin1(field.name),
                            QString::fromStdString(field.get(job.options))) &&
         ok;
  }
  return ok;
}

std::optional<JobFile> RecallJob(const QString& user, const QString& host) {
  const QString section = LastJobSection(user, host);
  if (GetProfileString(section, kFormatKey).isEmpty()) return std::nullopt;
  JobFile job;
  job.options = DefaultOptions();
  job.user = user.toStdString();
  job.host = host.toStdString();
  job.schema = GetProfileString(section, kSchemaKey).toStdString();
  const int tables = GetProfileInt(section, kTablesKey);
  for (int number = 1; number <= tables; ++number) {
    job.tables.push_back(GetProfileString(section, TableKey(number)).toStdString());
  }
  for (const OptionField& field : OptionFields()) {
    const QString key = QString::fromLatin1(field.name);
    // An option added since the job was kept keeps its default; so does one edited by hand
    // into something it cannot be.
    if (!HasProfileEntry(section, key)) continue;
    field.set(job.options, GetProfileString(section, key).toStdString());
  }
  return job;
}
