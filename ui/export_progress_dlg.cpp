#include "ui/export_progress_dlg.h"

#include "export/table_export.h"
#include "res/dialog_ids.h"
#include "ui/wait_cursor.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr qint64 kEventIntervalMs = 50;
constexpr std::uint32_t kEventIntervalCalls = 256;

}  // namespace

// The row bar as the table export drives it.
class CExportProgressDlg::RowBar : public RowProgress {
 public:
  explicit RowBar(CExportProgressDlg& owner) : dialog(owner) {}

  void SetRange(std::int32_t lower, std::int32_t upper) override {
    // An empty table would turn the bar into a busy indicator; show it empty instead.
    dialog.rowProgress->setRange(lower, std::max(upper, lower + 1));
    dialog.rowProgress->setValue(lower);
    dialog.KeepResponsive();
  }
  void SetStep(std::int32_t size) override { step = size; }
  void StepIt() override {
    QProgressBar* bar = dialog.rowProgress;
    bar->setValue(std::min(bar->value() + step, bar->maximum()));
    dialog.KeepResponsive();
  }

 private:
  CExportProgressDlg& dialog;
  std::int32_t step = 1;
};

class CExportProgressDlg::RowText : public StatusText {
 public:
  explicit RowText(CExportProgressDlg& owner) : dialog(owner) {}

  void SetText(const std::string& text) override {
    dialog.rowStatusText->setText(QString::fromStdString(text));
    dialog.KeepResponsive();
  }

 private:
  CExportProgressDlg& dialog;
};

// The Cancel press, as the run asks for it before each table. A table that has begun is
// exported to its end, as the dialog has always done: within a table the press is not asked.
class CExportProgressDlg::CancelButton : public CancelCheck {
 public:
  explicit CancelButton(CExportProgressDlg& owner) : dialog(owner) {}

  bool Cancelled() override { return dialog.cancelRequested != 0; }

 private:
  CExportProgressDlg& dialog;
};

CExportProgressDlg::CExportProgressDlg(QWidget* parent)
    : CDialog(IDD_EXPORT_PROGRESS, parent),
      rowBar(std::make_unique<RowBar>(*this)),
      rowText(std::make_unique<RowText>(*this)),
      cancelButton(std::make_unique<CancelButton>(*this)) {}

CExportProgressDlg::~CExportProgressDlg() = default;

void CExportProgressDlg::DoDataExchange(DataExchange& dx) {
  dx.Attach(IDC_TABLE_PROGRESS, tableProgress);
  dx.Attach(IDC_ROW_PROGRESS, rowProgress);
  dx.Attach(IDC_TABLE_STATUS, tableStatusText);
  dx.Attach(IDC_ROW_STATUS, rowStatusText);
}

bool CExportProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  connect(Control<QPushButton>(IDC_CANCEL_EXPORT), &QPushButton::clicked, this,
          &CExportProgressDlg::OnCancel);
  timerId = StartExportTimer();
  if (timerId == 0) {
    // No tick would ever come and Cancel does not end the dialog: run as soon as the
    // dialog is up instead.
    QMetaObject::invokeMethod(this, &CExportProgressDlg::RunExport, Qt::QueuedConnection);
  }
  return true;
}

int CExportProgressDlg::StartExportTimer() { return SetTimer(kExportTimerId, kExportTimerPeriod); }

void CExportProgressDlg::OnTimer(int id) {
  if (id == timerId && timerId != 0) RunExport();
  CDialog::OnTimer(id);
}

void CExportProgressDlg::OnCancel() { cancelRequested = 1; }

void CExportProgressDlg::OnOK() {
  if (!runStarted) CDialog::OnOK();
}

void CExportProgressDlg::RunExport() {
  if (runStarted) return;  // a tick delivered while the run is busy, or after it
  runStarted = true;
  if (timerId != 0) KillTimer(timerId);

  job.rowProgress = rowBar.get();
  job.rowStatusText = rowText.get();
  BeginWaitCursor();
  tableProgress->setRange(0, std::max(job.tableCount(), 1));
  tableProgress->setValue(0);
  sinceEvents.start();
  TableEvents events;
  events.starting = [this](std::int32_t) {
    tableStatusText->setText(
        QString::fromStdString("Exporting table '" + job.tableName + "' . . ."));
    KeepResponsive();
  };
  events.done = [this](std::int32_t index, const TableResult&) {
    tableProgress->setValue(index + 1);
  };
  ExportTables(job, cancelButton.get(), events);
  EndWaitCursor();
  // The job must not keep the row bar and text beyond the dialog.
  job.rowProgress = nullptr;
  job.rowStatusText = nullptr;
  EndDialog(IDOK);
}

void CExportProgressDlg::KeepResponsive() {
  if (++callsSinceEvents < kEventIntervalCalls && sinceEvents.elapsed() < kEventIntervalMs) return;
  callsSinceEvents = 0;
  sinceEvents.restart();
  QCoreApplication::processEvents();
}
