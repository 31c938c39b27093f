#include "ui/export_sheet.h"

#include "export/export_job.h"
#include "export/export_options.h"
#include "export/names.h"
#include "ui/export_progress_dlg.h"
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
  ExportOptions options = DefaultOptions();
  optionsPage.StoreOptions(options);
  sqlPage.StoreOptions(options);
  return options;
}

std::optional<RunSummary> CExportSheet::StartExporting() {
  ExportOptions options = Options();
  const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(
      optionsPage.outputFolder.trimmed().isEmpty() ? QDir::currentPath()
                                                   : optionsPage.outputFolder.trimmed()));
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
