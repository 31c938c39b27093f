// The modal "Exporting" dialog in which one export run takes place: the job's tables one
// after another, started by the first tick of its timer, with the table bar and text of its
// own and the row bar and text lent to the table export.
#pragma once

#include "export/export_job.h"
#include "ui/dialog.h"
#include "ui/run_summary.h"

#include <QElapsedTimer>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;

// What the row line adds to the table export's own text: the rate so far and the time the
// counted rows still need at that rate, as "  1250 rows/s, 0:07 left". "" before there is a
// rate to tell.
std::string RowRateText(std::int64_t rowsDone, std::int64_t rowsCounted, std::int64_t elapsedMs);

class CExportProgressDlg : public CDialog {
  Q_OBJECT

 public:
  explicit CExportProgressDlg(QWidget* parent = nullptr);
  ~CExportProgressDlg() override;

  static constexpr int kExportTimerId = 10010;
  static constexpr int kExportTimerPeriod = 500;  // ms

  ExportJob job;                          // the dialog's own copy, assigned before DoModal
  QProgressBar* tableProgress = nullptr;  // 1021: tables exported
  QProgressBar* rowProgress = nullptr;    // 1013: rows of the current table
  QLabel* tableStatusText = nullptr;      // 1022: which table
  QLabel* rowStatusText = nullptr;        // 1001: row count message of the current table
  int timerId = 0;                        // what starting the export timer gave
  int cancelRequested = 0;                // set by OnCancel, read before each table
  RunSummary summary;                     // what the run came to, once it has ended

 protected:
  void DoDataExchange(DataExchange& dx) override;
  bool OnInitDialog() override;
  void OnTimer(int id) override;
  // Only asks the run to stop before its next table; the run ends the dialog.
  void OnCancel() override;
  // Enter ends the dialog only while no run has begun; a run always ends it itself.
  void OnOK() override;
  // Starts the export timer; 0 when it could not be started.
  virtual int StartExportTimer();

 private:
  class RowBar;
  class RowText;
  class CancelButton;

  void RunExport();
  // Lets the window repaint and take the Cancel press while a table is exported; often
  // enough to feel live, seldom enough to cost nothing.
  void KeepResponsive();

  std::unique_ptr<RowBar> rowBar;              // lent to the job as its rowProgress
  std::unique_ptr<RowText> rowText;            // lent to the job as its rowStatusText
  std::unique_ptr<CancelButton> cancelButton;  // the run's cancel check
  bool runStarted = false;                     // one run per dialog, whatever ticks come later
  QElapsedTimer sinceEvents;
  std::uint32_t callsSinceEvents = 0;
  QElapsedTimer tableTime;    // since the current table's rows were counted
  std::int64_t rowsDone = 0;  // rows of the current table written so far
  std::int64_t rowsCounted = 0;
};
