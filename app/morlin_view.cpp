#include "app/morlin_view.h"

#include "res/resource_ids.h"
#include "ui/command_actions.h"
#include "ui/export_sheet.h"
#include "ui/run_summary.h"

#include "export/job_file.h"
#include "ui/message_box.h"
#include "ui/profile.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>

namespace {

const QString kJobFilter = QStringLiteral("Job files (*.job);;All files (*)");

}  // namespace

CMorlinView::CMorlinView(CommandActions& commandActions, QWidget* parent)
    : QWidget(parent),
      chooseJobToOpen([](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("Open Job"), QString(),
                                            kJobFilter);
      }),
      chooseJobToSave([](QWidget* owner) {
        return QFileDialog::getSaveFileName(owner, QStringLiteral("Save Job"), QString(),
                                            kJobFilter);
      }),
      commands(commandActions) {
  if (const DialogTemplate* formTemplate = FindDialogTemplate(IDD_MORLIN_FORM)) {
    formSize = form.Build(*formTemplate, this);
  }
}

CMorlinView::~CMorlinView() { commands.RemoveHandlers(CommandTarget::View); }

void CMorlinView::OnInitialUpdate() {
  exportSheet = new CExportSheet(QStringLiteral("Property Sheet"), this, 0);
  if (!exportSheet->CreateOver(this)) {
    delete exportSheet;
    exportSheet = nullptr;
    return;
  }
  commands.SetHandler(CommandTarget::View, ID_START_EXPORTING, [this] { OnStartExporting(); });
  commands.SetHandler(CommandTarget::View, ID_OPEN_JOB, [this] { OnOpenJob(); });
  commands.SetHandler(CommandTarget::View, ID_SAVE_JOB, [this] { OnSaveJob(); });
  commands.SetHandler(CommandTarget::View, ID_COPY_COMMAND_LINE, [this] { OnCopyCommandLine(); });
  // The connect dialog keeps the logon that succeeded: the last job is that logon's.
  exportSheet->logonUser = GetProfileString(QStringLiteral("Connect"), QStringLiteral("Usr"));
  exportSheet->logonHost = GetProfileString(QStringLiteral("Connect"), QStringLiteral("Srv"));
  exportSheet->ShowLastJob();
  // The first thing one does after the logon is to pick a schema.
  if (QComboBox* schema = exportSheet->tablePage.schemaCombo) schema->setFocus();
  updateGeometry();
}

void CMorlinView::OnStartExporting() {
  if (!exportSheet) return;
  const std::optional<RunSummary> summary = exportSheet->StartExporting();
  if (!summary) return;
  ShowRunSummary(*summary, window());
  emit RunEnded(SummaryLine(*summary));
}

void CMorlinView::OnOpenJob() {
  if (!exportSheet) return;
  const QString path = chooseJobToOpen(window());
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    AfxMessageBox(
        QStringLiteral("Cannot open the job file \"%1\": %2.").arg(path, file.errorString()));
    return;
  }
  // The window stays logged on as it is; the file's user and host are for morlin-export.
  JobFile job;
  job.options = DefaultOptions();
  std::string error;
  if (!ParseJobFile(file.readAll().toStdString(), job, error)) {
    AfxMessageBox(QStringLiteral("Cannot read the job file \"%1\": %2.")
                      .arg(path, QString::fromStdString(error)));
    return;
  }
  // The method buttons know two formats; another would silently become a SQL script.
  if (job.options.format != OutputFormat::Sql && job.options.format != OutputFormat::Csv) {
    AfxMessageBox(QStringLiteral("The job file \"%1\" writes a format that the window does not "
                                 "offer; run it with morlin-export --job.")
                      .arg(path));
    return;
  }
  if (job.user.empty()) job.user = exportSheet->logonUser.toStdString();
  exportSheet->ShowJob(job);
}

void CMorlinView::OnSaveJob() {
  if (!exportSheet) return;
  const QString path = chooseJobToSave(window());
  if (path.isEmpty()) return;
  std::string error;
  const std::string text = JobFileText(exportSheet->Job(), error);
  if (text.empty()) {
    AfxMessageBox(QStringLiteral("Cannot save the job: %1.").arg(QString::fromStdString(error)));
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.flush()) {
    AfxMessageBox(
        QStringLiteral("Cannot write the job file \"%1\": %2.").arg(path, file.errorString()));
  }
}

void CMorlinView::OnCopyCommandLine() {
  if (!exportSheet) return;
  QGuiApplication::clipboard()->setText(exportSheet->CommandLine());
}

QSize CMorlinView::sizeHint() const {
  QSize size = formSize.isValid() ? formSize : QWidget::sizeHint();
  if (exportSheet) size = size.expandedTo(exportSheet->sizeHint());
  return size;
}

void CMorlinView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (exportSheet && !sheetPlaced) exportSheet->setGeometry(rect());
}

void CMorlinView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window has its first size, remembered or the one that shows the pages whole, once it
  // is shown; from then on the sheet keeps that size, as a resized or maximised window leaves it.
  if (exportSheet && !sheetPlaced) exportSheet->setGeometry(rect());
  sheetPlaced = true;
}
