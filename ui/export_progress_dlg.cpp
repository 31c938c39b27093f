#include "ui/export_progress_dlg.h"

#include "db/db.h"
#include "export/table_export.h"
#include "res/dialog_ids.h"
#include "ui/wait_cursor.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

constexpr qint64 kEventIntervalMs = 50;
constexpr std::uint32_t kEventIntervalCalls = 256;

}  // namespace

std::string RowRateText(std::int64_t rowsDone, std::int64_t rowsCounted, std::int64_t elapsedMs) {
  if (rowsDone <= 0 || elapsedMs <= 0) return {};
  const double perSecond = static_cast<double>(rowsDone) * 1000.0 / static_cast<double>(elapsedMs);
  // Rows added since the count have no time left to show.
  const std::int64_t rowsLeft = std::max<std::int64_t>(rowsCounted - rowsDone, 0);
  const auto secondsLeft =
      static_cast<std::int64_t>(static_cast<double>(rowsLeft) / perSecond + 0.5);
  char left[32];
  if (secondsLeft >= 3600) {
    std::snprintf(left, sizeof left, "%" PRId64 ":%02d:%02d", secondsLeft / 3600,
                  static_cast<int>(secondsLeft / 60 % 60), static_cast<int>(secondsLeft % 60));
  } else {
    std::snprintf(left, sizeof left, "%d:%02d", static_cast<int>(secondsLeft / 60),
                  static_cast<int>(secondsLeft % 60));
  }
  // Short enough that the line still fits its field beside the largest counts.
  char rate[32];
  if (perSecond < 10000.0) {
    std::snprintf(rate, sizeof rate, "%.0f", perSecond);
  } else if (perSecond < 10000000.0) {
    std::snprintf(rate, sizeof rate, "%.0fk", perSecond / 1000.0);
  } else {
    std::snprintf(rate, sizeof rate, "%.0fM", perSecond / 1000000.0);
  }
  char text[96];
  std::snprintf(text, sizeof text, "  %s rows/s, %s left", rate, left);
  return text;
}

// The row bar as the table export drives it.
class CExportProgressDlg::RowBar : public RowProgress {
 public:
  explicit RowBar(CExportProgressDlg& owner) : dialog(owner) {}

  void SetRange(std::int32_t lower, std::int32_t upper) override {
    // An empty table would turn the bar into a busy indicator; show it empty instead.
    dialog.rowProgress->setRange(lower, std::max(upper, lower + 1));
    dialog.rowProgress->setValue(lower);
    // The range is set once the rows are counted: the table's clock starts here.
    dialog.rowsCounted = upper - lower;
    dialog.rowsDone = 0;
    dialog.tableTime.start();
    dialog.KeepResponsive();
  }
  void SetStep(std::int32_t size) override { step = size; }
  void StepIt() override {
    QProgressBar* bar = dialog.rowProgress;
    bar->setValue(std::min(bar->value() + step, bar->maximum()));
    dialog.rowsDone += step;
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
    // The table export's own text first, as it wrote it.
    const std::int64_t elapsed = dialog.tableTime.isValid() ? dialog.tableTime.elapsed() : 0;
    dialog.rowStatusText->setText(
        QString::fromStdString(text + RowRateText(dialog.rowsDone, dialog.rowsCounted, elapsed)));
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
  // The failures are still shown as they come; the summary keeps each table's first one.
  const DbMessageFunction showMessage = DbGetMessageFunction();
  std::string* firstError = nullptr;
  DbSetMessageFunction([&firstError, &showMessage](const std::string& text) {
    if (firstError && firstError->empty()) *firstError = text;
    if (showMessage) showMessage(text);
  });
  summary = RunSummary{};
  summary.tableCount = job.tableCount();
  summary.folder = job.outputFolder.empty() ? QDir::currentPath().toStdString() : job.outputFolder;
  QElapsedTimer runTime;
  runTime.start();
  TableEvents events;
  events.starting = [this, &firstError](std::int32_t) {
    tableStatusText->setText(
        QString::fromStdString("Exporting table '" + job.tableName + "' . . ."));
    KeepResponsive();
    TableOutcome& outcome = summary.tables.emplace_back();
    outcome.table = job.tableName;
    firstError = &outcome.firstError;
  };
  events.done = [this, &firstError](std::int32_t index, const TableResult& result) {
    summary.tables.back().result = result;
    firstError = nullptr;
    tableProgress->setValue(index + 1);
  };
  ExportTables(job, cancelButton.get(), events);
  summary.elapsedMs = runTime.elapsed();
  summary.cancelled = summary.tables.size() < static_cast<std::size_t>(summary.tableCount);
  DbSetMessageFunction(showMessage);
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
