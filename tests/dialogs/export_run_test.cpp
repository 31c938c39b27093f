// The start command and the progress dialog on a real local database: what files a run
// writes, with which settings, and how cancelling, failures and timer ticks end it.
#include "db/db.h"
#include "res/dialog_ids.h"
#include "tests/dialogs/dialog_test_support.h"
#include "ui/export_progress_dlg.h"
#include "ui/export_sheet.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

QString FileText(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList OutputFiles() {
  return QDir::current().entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

ExportJob JobOf(const QStringList& tables) {
  ExportJob job;
  for (const QString& table : tables) job.tableNames.push_back(table.toStdString());
  return job;
}

// The progress dialog with its run's inner moments opened to the test.
class ProgressDialog : public CExportProgressDlg {
 public:
  bool timerFails = false;
  int StartExportTimer() override {
    return timerFails ? 0 : CExportProgressDlg::StartExportTimer();
  }
  void Tick() { OnTimer(timerId); }
};

// Presses the dialog's Cancel button the first time its table line names the table.
void CancelDuring(CExportProgressDlg& dialog, const QString& table, QTimer& poll) {
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, &dialog, [&dialog, &poll, table] {
    if (!dialog.tableStatusText || !dialog.tableStatusText->text().contains(table)) return;
    poll.stop();
    QTest::mouseClick(dialog.Control<QPushButton>(IDC_CANCEL_EXPORT), Qt::LeftButton);
  });
  poll.start();
}

}  // namespace

class ExportRunTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(fixture.SetUp(DialogTestFixture::Content::SampleSchemasWithBig),
             qPrintable(fixture.failure));
  }

  void init() {
    ClearMessages();
    output = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(output->path()));
    QVERIFY(fixture.LogOnAsScott());
  }

  void cleanup() {
    DbLogoff();
    QDir::setCurrent(fixture.environment.path());
    output.reset();
  }

  // ---- The start command ----

  void startWithNoTablesWritesNothing() {
    SheetWindow window;
    PickSchema(window.sheet, "SCOTT");
    window.sheet.StartExporting();
    QVERIFY(OutputFiles().isEmpty());
    QVERIFY(Messages().empty());
  }

  void startWithoutShowingTheOptionPagesUsesTheDefaults() {
    SheetWindow window;
    PickSchema(window.sheet, "SCOTT");
    SelectItems(window.sheet.tablePage.availableList, {"DEPT"});
    PressAdd(window.sheet);
    window.sheet.StartExporting();
    QCOMPARE(OutputFiles(), QStringList({"DEPT.SQL"}));
    const QString script = FileText("DEPT.SQL");
    QVERIFY(script.contains("'SCOTT.DEPT'"));
    QVERIFY(script.contains("INSERT INTO"));
    QVERIFY(!script.contains("DELETE"));
    QVERIFY(!script.contains("COMMIT"));
    QVERIFY(Messages().empty());
  }

  void startWithTwoTablesWritesBothUnderTheSchema() {
    SheetWindow window;
    PickSchema(window.sheet, "HR");
    SelectItems(window.sheet.tablePage.availableList, {"REGIONS", "JOBS"});
    PressAdd(window.sheet);
    window.sheet.StartExporting();
    QCOMPARE(OutputFiles(), QStringList({"JOBS.SQL", "REGIONS.SQL"}));
    QVERIFY(FileText("JOBS.SQL").contains("'HR.JOBS'"));
    QVERIFY(FileText("REGIONS.SQL").contains("'HR.REGIONS'"));
    QVERIFY(Messages().empty());
  }

  void startTakesTheOptionPagesSettings() {
    SheetWindow window;
    PickSchema(window.sheet, "SCOTT");
    SelectItems(window.sheet.tablePage.availableList, {"DEPT"});
    PressAdd(window.sheet);
    // A where clause typed while one table is listed, then a second table: both use it.
    QVERIFY(window.sheet.SetActivePage(2));
    window.sheet.sqlPage.Control<QLineEdit>(IDC_WHERE_CLAUSE)->setText("DEPTNO = 10");
    QVERIFY(window.sheet.SetActivePage(0));
    SelectItems(window.sheet.tablePage.availableList, {"EMP"});
    PressAdd(window.sheet);
    QVERIFY(window.sheet.SetActivePage(1));
    QTest::mouseClick(window.sheet.optionsPage.Control<QRadioButton>(IDC_CSV_METHOD),
                      Qt::LeftButton);
    QTest::mouseClick(window.sheet.optionsPage.Control<QRadioButton>(IDC_SEMICOLON_DELIMITER),
                      Qt::LeftButton);
    window.sheet.StartExporting();
    QVERIFY(Messages().empty());
    QCOMPARE(OutputFiles(), QStringList({"DEPT.CSV", "EMP.CSV"}));
    QCOMPARE(FileText("DEPT.CSV"),
             QString("DEPTNO;DNAME;LOC\r\n10;\"ACCOUNTING\";\"NEW YORK\"\r\n"));
    QCOMPARE(FileText("EMP.CSV").count("\r\n"), 3);  // the column line and KING and CLARK
  }

  // ---- The progress dialog ----

  void emptyTableListEndsAtTheFirstTick() {
    ProgressDialog dialog;
    dialog.job = JobOf({});
    QCOMPARE(RunModal(dialog, [] {}), 1);
    QVERIFY(OutputFiles().isEmpty());
  }

  // Cancel, Escape and the close box only ask; the run ends the dialog, with IDOK.
  void cancelBeforeTheFirstTickExportsNothing_data() { AddCancelRows(); }
  void cancelBeforeTheFirstTickExportsNothing() {
    QFETCH(int, how);
    ProgressDialog dialog;
    dialog.job = JobOf({"SCOTT.DEPT", "SCOTT.EMP"});
    bool stillOpen = false;
    const int result = RunModal(dialog, [&] {
      CancelBy(how, dialog, IDC_CANCEL_EXPORT);
      stillOpen = dialog.isVisible();
    });
    QCOMPARE(result, 1);
    QVERIFY(stillOpen);
    QCOMPARE(dialog.cancelRequested, 1);
    QVERIFY(OutputFiles().isEmpty());
  }

  void theTableBarTakesTheFullCount() {
    ProgressDialog dialog;
    QStringList tables;
    for (int i = 0; i < 70000; ++i) tables << QString("SCOTT.T%1").arg(i);
    dialog.job = JobOf(tables);
    QCOMPARE(RunModal(dialog, [&] { dialog.Control<QPushButton>(IDC_CANCEL_EXPORT)->click(); }), 1);
    QCOMPARE(dialog.tableProgress->maximum(), 70000);
    QVERIFY(OutputFiles().isEmpty());
  }

  void cancelDuringARunFinishesTheCurrentTableAndSkipsTheRest() {
    ProgressDialog dialog;
    dialog.job = JobOf({"SCOTT.BIG", "SCOTT.DEPT", "SCOTT.EMP"});
    QTimer poll;
    CancelDuring(dialog, "SCOTT.BIG", poll);
    const int result = dialog.DoModal();
    QCOMPARE(result, 1);
    QCOMPARE(OutputFiles(), QStringList({"BIG.SQL"}));
    QCOMPARE(FileText("BIG.SQL").count("INSERT INTO"), kBigRows);
    QCOMPARE(dialog.tableProgress->value(), 1);
    QVERIFY(Messages().empty());
  }

  void aFailingTableDoesNotStopTheRun() {
    // A folder where the first table's file would go: that table fails, the next is written.
    QVERIFY(QDir::current().mkdir("DEPT.SQL"));
    ProgressDialog dialog;
    dialog.job = JobOf({"SCOTT.DEPT", "SCOTT.EMP"});
    QCOMPARE(RunModal(dialog, [] {}), 1);
    QCOMPARE(Messages().size(), size_t{1});
    QVERIFY2(Messages()[0].find("DEPT.SQL") != std::string::npos, Messages()[0].c_str());
    QVERIFY(FileText("EMP.SQL").contains("'SCOTT.EMP'"));
    QCOMPARE(dialog.tableProgress->value(), 2);
  }

  // The message box of a failure runs its own event loop, which delivers further ticks.
  void aTickDuringTheRunStartsNoSecondRun() {
    QVERIFY(QDir::current().mkdir("DEPT.SQL"));
    ProgressDialog dialog;
    dialog.job = JobOf({"SCOTT.DEPT", "SCOTT.EMP"});
    int shown = 0;
    DbSetMessageFunction([&](const std::string&) {
      ++shown;
      dialog.Tick();
    });
    const int result = RunModal(dialog, [] {});
    RecordMessages();
    QCOMPARE(result, 1);
    QCOMPARE(shown, 1);
    QCOMPARE(OutputFiles(), QStringList({"DEPT.SQL", "EMP.SQL"}));
    QCOMPARE(dialog.tableProgress->value(), 2);
  }

  void withoutATimerTheRunStartsAtOnce() {
    ProgressDialog dialog;
    dialog.timerFails = true;
    dialog.job = JobOf({"SCOTT.DEPT"});
    QCOMPARE(RunModal(dialog, [] {}), 1);
    QCOMPARE(dialog.timerId, 0);
    QCOMPARE(OutputFiles(), QStringList({"DEPT.SQL"}));
  }

  void theRowLineAndBarFollowTheTable() {
    ProgressDialog dialog;
    dialog.job = JobOf({"SCOTT.BIG"});
    QCOMPARE(RunModal(dialog, [] {}), 1);
    QCOMPARE(dialog.tableStatusText->text(), QString("Exporting table 'SCOTT.BIG' . . ."));
    QCOMPARE(dialog.rowStatusText->text(),
             QString("Exporting row %1 of %1 rows  ->  100%").arg(kBigRows));
    QCOMPARE(dialog.rowProgress->value(), kBigRows);
    QCOMPARE(dialog.rowProgress->maximum(), kBigRows);
  }

 private:
  DialogTestFixture fixture;
  std::unique_ptr<QTemporaryDir> output;
};

QTEST_MAIN(ExportRunTest)
#include "export_run_test.moc"
