#include "ui/run_summary.h"

#include "res/resource_ids.h"
#include "res/string_table.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

QString Seconds(std::int64_t ms) {
  return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1);
}

QString Rows(std::int64_t count) {
  return count == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(count);
}

QString Tables(int count) {
  return count == 1 ? QStringLiteral("1 table") : QStringLiteral("%1 tables").arg(count);
}

std::int64_t RowsWritten(const RunSummary& summary) {
  std::int64_t rows = 0;
  for (const TableOutcome& outcome : summary.tables) {
    if (outcome.result.ok) rows += outcome.result.rows;
  }
  return rows;
}

std::uint64_t BytesWritten(const RunSummary& summary) {
  std::uint64_t bytes = 0;
  for (const TableOutcome& outcome : summary.tables) {
    if (outcome.result.ok) bytes += outcome.result.bytes;
  }
  return bytes;
}

}  // namespace

int RunSummary::Written() const {
  int written = 0;
  for (const TableOutcome& outcome : tables) written += outcome.result.ok ? 1 : 0;
  return written;
}

int RunSummary::Failed() const { return static_cast<int>(tables.size()) - Written(); }

QString SummaryLine(const RunSummary& summary) {
  // What went wrong comes before what went right, so that no one reads a partial run as done.
  QString line;
  if (summary.Failed() > 0) {
    line = QStringLiteral("Export failed for %1 of %2: ")
               .arg(summary.Failed())
               .arg(Tables(summary.tableCount));
  } else if (summary.cancelled) {
    line = QStringLiteral("Export cancelled after %1 of %2: ")
               .arg(summary.Written())
               .arg(Tables(summary.tableCount));
  } else {
    line = QStringLiteral("Export done: ");
  }
  line += QStringLiteral("%1 written, %2, %3 bytes in %4 s to %5")
              .arg(Tables(summary.Written()), Rows(RowsWritten(summary)))
              .arg(BytesWritten(summary))
              .arg(Seconds(summary.elapsedMs), QString::fromStdString(summary.folder));
  return line;
}

QString SummaryText(const RunSummary& summary) {
  QString text = SummaryLine(summary) + "\n\n";
  text += QStringLiteral("Tables written: %1\n").arg(summary.Written());
  for (const TableOutcome& outcome : summary.tables) {
    if (!outcome.result.ok) continue;
    text += QStringLiteral("  %1: %2, %3 bytes\n")
                .arg(QString::fromStdString(outcome.table), Rows(outcome.result.rows))
                .arg(outcome.result.bytes);
  }
  text += QStringLiteral("Tables failed: %1\n").arg(summary.Failed());
  for (const TableOutcome& outcome : summary.tables) {
    if (outcome.result.ok) continue;
    // A report has several lines; each goes under its table.
    QString error = QString::fromStdString(outcome.firstError).trimmed();
    error.replace('\n', QStringLiteral("\n    "));
    text += QStringLiteral("  %1:\n    %2\n").arg(QString::fromStdString(outcome.table), error);
  }
  const int skipped = summary.tableCount - static_cast<int>(summary.tables.size());
  if (skipped > 0) text += QStringLiteral("Tables not exported (cancelled): %1\n").arg(skipped);
  text += QStringLiteral("Rows: %1\n").arg(RowsWritten(summary));
  text += QStringLiteral("Bytes: %1\n").arg(BytesWritten(summary));
  text += QStringLiteral("Time taken: %1 s\n").arg(Seconds(summary.elapsedMs));
  text += QStringLiteral("Folder: %1").arg(QString::fromStdString(summary.folder));
  return text;
}

QMessageBox* ShowRunSummary(const RunSummary& summary, QWidget* parent) {
  std::string_view title = LoadResourceString(AFX_IDS_APP_TITLE);
  const bool clean = summary.Failed() == 0 && !summary.cancelled;
  // The line stands out as the box's text, the rest of the report under it.
  const QString line = SummaryLine(summary);
  auto* box = new QMessageBox(clean ? QMessageBox::Information : QMessageBox::Warning,
                              QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                              line, QMessageBox::Close, parent);
  box->setInformativeText(SummaryText(summary).mid(line.size() + 2));
  box->setObjectName(QStringLiteral("runSummary"));
  // Table names and server messages come from outside: shown as typed, never as markup.
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  QPushButton* open = box->addButton(QStringLiteral("&Open Folder"), QMessageBox::ActionRole);
  const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(summary.folder));
  QObject::connect(open, &QPushButton::clicked, box,
                   [folder] { QDesktopServices::openUrl(folder); });
  box->setDefaultButton(QMessageBox::Close);
  box->show();
  return box;
}
