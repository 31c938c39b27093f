#include "ui/export_sheet.h"

#include "db/db.h"
#include "export/export_job.h"
#include "export/export_options.h"
#include "export/names.h"
#include "ui/export_progress_dlg.h"
#include "ui/last_job.h"
#include "ui/message_box.h"

#include <QDir>
#include <QListWidget>
#include <QTabWidget>

CExportSheet::CExportSheet(const QString& sheetCaption, QWidget* parentWindow, int firstPage)
    : CPropertySheet(sheetCaption, parentWindow, firstPage) {
  tablePage.sheet = this;
  optionsPage.sheet = this;
  sqlPage.sheet = this;
  AddPage(&tablePage);
  AddPage(&optionsPage);
  AddPage(&sqlPage);
}

CExportSheet::~CExportSheet() {
  // The pages go first (sqlPage, optionsPage, tablePage), each taking its tab with it; the
  // tab changes that this makes must not activate, or build, a page that is going too.
  QObject::disconnect(Tabs(), nullptr, this, nullptr);
}

bool CExportSheet::CreateOver(QWidget* view) {
  if (!Create(view)) return false;
  setGeometry(0, 0, view->width(), view->height());
  return true;
}

void CExportSheet::GatherOptions() {
  // A page never shown has no controls; it keeps its stored values.
  optionsPage.UpdateData(true);
  sqlPage.UpdateData(true);
  // No button chosen: the delimiter stays as it was. The "&Colon" button is a comma.
  const int choice = optionsPage.fieldDelimiterChoice;
  if (choice >= 0 && choice < 4)
    optionsPage.fieldDelimiter = COptionsPage::kFieldDelimiters[choice];
}

ExportOptions CExportSheet::Options() {
  GatherOptions();
  ExportOptions options = shownOptions;
  optionsPage.StoreOptions(options);
  sqlPage.StoreOptions(options);
  return options;
}

namespace {

oci::NameFolding SessionFolding() {
  return DbFoldsToLowerCase() ? oci::NameFolding::Lower : oci::NameFolding::Upper;
}

}  // namespace

QString CExportSheet::OutputFolder() const {
  const QString chosen = optionsPage.outputFolder.trimmed();
  return QDir::cleanPath(
      QDir::current().absoluteFilePath(chosen.isEmpty() ? QDir::currentPath() : chosen));
}

JobFile CExportSheet::Job() {
  JobFile job;
  job.options = Options();
  job.options.outputFolder = OutputFolder().toStdString();
  job.user = logonUser.toStdString();
  job.host = logonHost.toStdString();
  const oci::NameFolding folding = SessionFolding();
  job.schema = TypedName(tablePage.schemaName.toStdString(), folding);
  if (const QListWidget* exportList = tablePage.exportList) {
    for (int index = 0; index < exportList->count(); ++index) {
      job.tables.push_back(TypedName(exportList->item(index)->text().toStdString(), folding));
    }
  }
  return job;
}

void CExportSheet::ShowJob(const JobFile& job) {
  shownOptions = job.options;
  optionsPage.LoadOptions(job.options);
  sqlPage.LoadOptions(job.options);
  if (!tablePage.exportList) return;
  const oci::NameFolding folding = SessionFolding();
  QStringList tables;
  for (const std::string& table : job.tables) {
    tables << QString::fromStdString(FoldTypedName(table, folding));
  }
  const std::string schema = job.schema.empty() ? job.user : job.schema;
  tablePage.ShowSchema(QString::fromStdString(FoldTypedName(schema, folding)), tables);
}

void CExportSheet::ShowLastJob() {
  if (std::optional<JobFile> last = RecallJob(logonUser, logonHost)) {
    ShowJob(*last);
    return;
  }
  if (!tablePage.exportList) return;
  // An empty schema shown would only hide the others; the box then stays unchosen.
  const QString own =
      QString::fromStdString(FoldTypedName(logonUser.toStdString(), SessionFolding()));
  tablePage.ShowSchema(own, {});
  if (tablePage.availableList->count() == 0) tablePage.ShowSchema(QString(), {});
}

QString CExportSheet::CommandLine() {
  QString line = QStringLiteral("morlin-export");
  for (const std::string& argument : JobArguments(Job())) {
    line += ' ' + QString::fromStdString(ShellQuote(argument));
  }
  return line;
}

std::optional<RunSummary> CExportSheet::StartExporting() {
  ExportOptions options = Options();
  // The same check as morlin-export's, before anything is written.
  if (const std::string problem = CsvOptionsProblem(options); !problem.empty()) {
    AfxMessageBox(QString::fromStdString(problem));
    return std::nullopt;
  }
  const QString folder = OutputFolder();
  // Without a logon's name there is nobody to keep the job for.
  if (!logonUser.isEmpty()) {
    JobFile last = Job();
    // The start folder taken by default is the next start's own folder, not this one.
    if (!optionsPage.FolderChosen(folder)) last.options.outputFolder.clear();
    RememberJob(last);
  }
  if (!QDir().mkpath(folder)) {
    AfxMessageBox(QStringLiteral("Cannot create the output folder \"%1\".").arg(folder));
    return std::nullopt;
  }
  optionsPage.RememberOutputFolder(folder);
  options.outputFolder = folder.toStdString();
  ExportJob job = MakeExportJob(options);
  // The tables come from the list itself, the schema from the page's last exchange.
  if (const QListWidget* exportList = tablePage.exportList) {
    const std::string schema = tablePage.schemaName.toStdString();
    for (int index = 0; index < exportList->count(); ++index) {
      job.tableNames.push_back(
          JoinTableName(schema, exportList->item(index)->text().toStdString()));
    }
  }

  // Owned by the main window, as a dialog without a parent of its own would be.
  CExportProgressDlg dialog(window());
  dialog.job = job;
  dialog.DoModal();
  return dialog.summary;
}
