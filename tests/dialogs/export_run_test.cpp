// The start command and the progress dialog on a real local database: what files a run
// writes, with which settings, and how cancelling, failures and timer ticks end it.
#include "db/db.h"
#include "res/dialog_ids.h"
#include "tests/dialogs/dialog_test_support.h"
#include "ui/export_progress_dlg.h"
#include "ui/export_sheet.h"
#include "ui/profile.h"
#include "ui/run_summary.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// A file that cannot be opened reads as empty, so a check for its content fails instead of needing
// a separate test.
QString FileText(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Looks in the current folder, which init makes fresh for each test. Folders are listed too, so
// one planted in a file's place shows up, and sorting by name lets tests compare with a fixed
// list.
QStringList OutputFiles() {
  return QDir::current().entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Leaves the output folder unset, so the run writes to the current folder, where OutputFiles
// looks.
ExportJob JobOf(const QStringList& tables) {
  ExportJob job;
  for (const QString& table : tables) job.tableNames.push_back(table.toStdString());
  return job;
}

// The progress dialog with its run's inner moments opened to the test.
class ProgressDialog : public CExportProgressDlg {
 public:
  bool timerFails = false;
  // A timer id of 0 stands for a timer that could not be started.
  int StartExportTimer() override {
    return timerFails ? 0 : CExportProgressDlg::StartExportTimer();
  }
  // Delivers a tick by hand under the dialog's own timer id, as if the timer had fired.
  void Tick() { OnTimer(timerId); }
};

// Presses the dialog's Cancel button the first time its table line names the table.
void CancelDuring(CExportProgressDlg& dialog, const QString& table, QTimer& poll) {
  poll.setInterval(0);
  // The lambda runs after this function has returned, during DoModal. It therefore copies table,
  // which may be a temporary at the call, and refers to dialog and poll, which the caller must
  // keep alive until the run ends.
  QObject::connect(&poll, &QTimer::timeout, &dialog, [&dialog, &poll, table] {
    // The label pointer is null until the dialog has made its controls.
    if (!dialog.tableStatusText || !dialog.tableStatusText->text().contains(table)) return;
    // Stopped before the click, so Cancel is pressed once even though the table's name stays on
    // the line.
    poll.stop();
    QTest::mouseClick(dialog.Control<QPushButton>(IDC_CANCEL_EXPORT), Qt::LeftButton);
  });
  poll.start();
}

// Takes the URLs that the desktop would open in its file manager.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  // QDesktopServices calls this by the name given to setUrlHandler, so it must stay a slot called
  // Open.
  void Open(const QUrl& url) { opened << url; }
};

// The sheet with SCOTT's DEPT and EMP chosen.
void ChooseDeptAndEmp(CExportSheet& sheet) {
  PickSchema(sheet, "SCOTT");
  SelectItems(sheet.tablePage.availableList, {"DEPT", "EMP"});
  PressAdd(sheet);
}

// Switches the sheet to the options page as a side effect, and gives null when the sheet refuses
// the change.
QLineEdit* FolderField(CExportSheet& sheet) {
  if (!sheet.SetActivePage(1)) return nullptr;
  return sheet.optionsPage.Control<QLineEdit>(IDC_OUTPUT_FOLDER);
}

}  // namespace

// Qt Test calls the private slots: initTestCase once, then init and cleanup around each test. A
// test therefore starts logged on as SCOTT, with an empty profile, no recorded messages and an
// empty current folder. The database is shared by all of them, so a test that changed its tables
// would affect those after it.
class ExportRunTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // BIG is needed by the tests that cancel in the middle of a table, which must last long enough
    // for the click to arrive.
    QVERIFY2(fixture.SetUp(DialogTestFixture::Content::SampleSchemasWithBig),
             qPrintable(fixture.failure));
  }

  void init() {
    ClearMessages();
    ClearProfile();
    output = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(output->path()));
    QVERIFY(fixture.LogOnAsScott());
  }

  void cleanup() {
    DbLogoff();
    // The current folder is moved away before reset deletes the one it pointed to.
    QDir::setCurrent(fixture.environment.path());
    output.reset();
  }

  // ---- The start command ----

  void startWithNoTablesWritesNothing() {
    SheetWindow window;
    PickSchema(window.sheet, "SCOTT");
    window.sheet.StartExporting();
    QVERIFY(OutputFiles().isEmpty());
    // Starting with an empty list is not treated as an error: no file, and no message either.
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
    // The script names the table with its schema, while the file name carries the table alone.
    QVERIFY(script.contains("'SCOTT.DEPT'"));
    QVERIFY(script.contains("INSERT INTO"));
    // Neither statement may appear unless its option was chosen, and here the option pages were
    // never opened.
    QVERIFY(!script.contains("DELETE"));
    QVERIFY(!script.contains("COMMIT"));
    QVERIFY(Messages().empty());
  }

  void startWithTwoTablesWritesBothUnderTheSchema() {
    SheetWindow window;
    PickSchema(window.sheet, "HR");
    // Picked in the opposite order to the expected files; OutputFiles sorts by name, so the order
    // of export plays no part in the comparison.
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
    // Of DEPT's four rows the clause keeps number 10 alone. Numbers stand bare, texts are quoted,
    // and each line, the column line included, ends in CR LF.
    QCOMPARE(FileText("DEPT.CSV"),
             QString("DEPTNO;DNAME;LOC\r\n10;\"ACCOUNTING\";\"NEW YORK\"\r\n"));
    QCOMPARE(FileText("EMP.CSV").count("\r\n"), 3);  // the column line and KING and CLARK
  }

  // ---- The output folder ----

  // Until one is chosen the files go to the folder the program started in, and nothing is
  // remembered, so the next start's folder is the default again.
  void theStartFolderIsTheDefaultAndIsNotRemembered() {
    SheetWindow window;
    ChooseDeptAndEmp(window.sheet);
    QLineEdit* field = FolderField(window.sheet);
    QVERIFY(field);
    QCOMPARE(field->text(), QDir::currentPath());
    QVERIFY(window.sheet.StartExporting());
    QCOMPARE(OutputFiles(), QStringList({"DEPT.SQL", "EMP.SQL"}));
    // Neither the section nor a key of that name may be in the profile file, so the default is
    // worked out anew at each start.
    QVERIFY(!ProfileText().contains("Output"));
  }

  void aChosenFolderIsMadeUsedAndRemembered() {
    // Neither exports nor today exists yet, so the start has to make both levels.
    const QString folder = QDir::current().absoluteFilePath("exports/today");
    {
      // The inner scope destroys this sheet before the second one is made, so what the second
      // shows can come from the profile alone.
      SheetWindow window;
      ChooseDeptAndEmp(window.sheet);
      QString asked;
      // Stands in for the folder dialog, which would wait for a user, and notes the folder it was
      // asked to start from.
      window.sheet.optionsPage.chooseFolder = [&](QWidget*, const QString& start) {
        asked = start;
        return folder;
      };
      QVERIFY(FolderField(window.sheet));
      window.sheet.optionsPage.Control<QPushButton>(IDC_BROWSE_FOLDER)->click();
      QCOMPARE(asked, QDir::currentPath());
      QCOMPARE(FolderField(window.sheet)->text(), folder);
      const std::optional<RunSummary> summary = window.sheet.StartExporting();
      QVERIFY(summary);
      QCOMPARE(QString::fromStdString(summary->folder), folder);
    }
    // The start folder gains the new folder and nothing else: no table's file was written beside
    // it.
    QVERIFY(OutputFiles() == QStringList({"exports"}));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"DEPT.SQL", "EMP.SQL"}));
    // The profile keeps its sections for the logon as they were.
    QCOMPARE(GetProfileString("Output", "Folder"), folder);

    // The next start shows it, and a cancelled Browse leaves it.
    SheetWindow again;
    // An empty string is what a cancelled folder dialog gives.
    again.sheet.optionsPage.chooseFolder = [](QWidget*, const QString&) { return QString(); };
    QVERIFY(FolderField(again.sheet));
    again.sheet.optionsPage.Control<QPushButton>(IDC_BROWSE_FOLDER)->click();
    QCOMPARE(FolderField(again.sheet)->text(), folder);
    QVERIFY(Messages().empty());
  }

  void aFolderThatCannotBeMadeStopsTheStart() {
    // A plain file in the path makes it impossible to create a folder beneath it.
    QFile blocker("file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SheetWindow window;
    ChooseDeptAndEmp(window.sheet);
    FolderField(window.sheet)->setText(QDir::current().absoluteFilePath("file/sub"));
    // No summary comes back, one message names the folder, and the refused folder is not
    // remembered.
    QVERIFY(!window.sheet.StartExporting());
    QCOMPARE(Messages().size(), size_t{1});
    QVERIFY2(Messages()[0].find("file/sub") != std::string::npos, Messages()[0].c_str());
    QCOMPARE(OutputFiles(), QStringList({"file"}));
    QVERIFY(!ProfileText().contains("Output"));
  }

  // ---- The summary ----

  // One table fails (a folder stands where its file would go): the message box still comes,
  // and the summary says first that the run failed in part, then what each table came to.
  void theSummaryTellsWhatARunWithOneFailureCameTo() {
    QVERIFY(QDir::current().mkdir("DEPT.SQL"));
    SheetWindow window;
    ChooseDeptAndEmp(window.sheet);
    const std::optional<RunSummary> summary = window.sheet.StartExporting();
    QVERIFY(summary);
    QCOMPARE(Messages().size(), size_t{1});
    // Copied, so the text stays at hand for the comparisons below whatever happens to the recorded
    // list.
    const std::string failure = Messages()[0];
    QCOMPARE(summary->tableCount, 2);
    QCOMPARE(summary->Written(), 1);
    QCOMPARE(summary->Failed(), 1);
    QCOMPARE(summary->tables[0].table, std::string("SCOTT.DEPT"));
    // The summary keeps the same text that the message box showed.
    QCOMPARE(summary->tables[0].firstError, failure);
    QVERIFY(!summary->cancelled);
    const std::uint64_t empBytes = QFileInfo("EMP.SQL").size();
    QCOMPARE(summary->tables[1].result.bytes, empBytes);

    const QString folder = QDir::currentPath();
    const QString line = SummaryLine(*summary);
    // The time taken differs from run to run, so the line is checked from its start up to the time
    // and from its end back to it.
    QVERIFY2(line.startsWith("Export failed for 1 of 2 tables: 1 table written, 3 rows, " +
                             QString::number(empBytes) + " bytes in "),
             qPrintable(line));
    QVERIFY2(line.endsWith(" s to " + folder), qPrintable(line));
    const QString text = SummaryText(*summary);
    QVERIFY2(text.startsWith(line + "\n\nTables written: 1\n  SCOTT.EMP: 3 rows, " +
                             QString::number(empBytes) +
                             " bytes\nTables failed: 1\n  SCOTT.DEPT:\n    "),
             qPrintable(text));
    // Every line of the failure's report is there, under its table.
    for (const QString& part : QString::fromStdString(failure).trimmed().split('\n')) {
      QVERIFY2(text.contains("\n    " + part + "\n"), qPrintable(text));
    }
    // The time is cut out of the line itself: from "bytes in 1.2 s to /data/out" the part after "
    // in " is "1.2 s to /data/out" and its first word "1.2". Both places must therefore show the
    // same figure.
    QVERIFY2(text.endsWith("\nRows: 3\nBytes: " + QString::number(empBytes) + "\nTime taken: " +
                           line.section(" in ", 1).section(' ', 0, 0) + " s\nFolder: " + folder),
             qPrintable(text));

    // The box stays until dismissed, and its button hands the folder to the file manager.
    UrlCatcher catcher;
    // Catches file URLs inside the program, so no file manager opens during the test.
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    // The guarded pointer turns null when the box is deleted, which the last check waits for.
    QPointer<QMessageBox> box = ShowRunSummary(*summary, &window.view);
    QVERIFY(box->isVisible());
    QCOMPARE(box->text() + "\n\n" + box->informativeText(), text);
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QAbstractButton* open = nullptr;
    for (QAbstractButton* button : box->buttons()) {
      // The ampersand marks the shortcut letter and is part of the button's text.
      if (button->text() == "&Open Folder") open = button;
    }
    QVERIFY(open);
    open->click();
    // Taken back before catcher, a local object, goes out of scope.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.opened, QList<QUrl>({QUrl::fromLocalFile(folder)}));
    // The deletion arrives through the event loop after the click, so the check keeps processing
    // events until it has happened.
    QTRY_VERIFY(box.isNull());
  }

  void aCleanRunSaysSoAndCountsOneRowAsARow() {
    // Filled by hand without a run, so every figure is fixed and the whole text can be compared.
    // The 1240 ms appear as 1.2 s, and a count of one takes the singular "row" and "table".
    RunSummary summary;
    summary.tableCount = 1;
    summary.folder = "/data/out";
    summary.elapsedMs = 1240;
    summary.tables.push_back(
        {"HR.JOBS", TableResult{.rows = 1, .bytes = 120, .ok = true, .path = "/data/out/JOBS.SQL"},
         ""});
    QCOMPARE(SummaryText(summary),
             QString("Export done: 1 table written, 1 row, 120 bytes in 1.2 s to /data/out\n\n"
                     "Tables written: 1\n  HR.JOBS: 1 row, 120 bytes\nTables failed: 0\n"
                     "Rows: 1\nBytes: 120\nTime taken: 1.2 s\nFolder: /data/out"));
  }

  void aCancelledRunSaysSoAndCountsTheTablesLeft() {
    ProgressDialog dialog;
    dialog.job = JobOf({"SCOTT.BIG", "SCOTT.DEPT", "SCOTT.EMP"});
    QTimer poll;
    CancelDuring(dialog, "SCOTT.BIG", poll);
    // A cancelled run returns 1 like a finished one; the difference is in summary.cancelled.
    QCOMPARE(dialog.DoModal(), 1);
    QVERIFY(dialog.summary.cancelled);
    QCOMPARE(dialog.summary.Written(), 1);
    const QString text = SummaryText(dialog.summary);
    QVERIFY2(text.startsWith("Export cancelled after 1 of 3 tables: 1 table written, " +
                             QString::number(kBigRows) + " rows, "),
             qPrintable(text));
    // BIG was written before the cancel took effect, so of three tables two are left, and they
    // count as not exported rather than as failed.
    QVERIFY2(text.contains("\nTables failed: 0\nTables not exported (cancelled): 2\n"),
             qPrintable(text));
  }

  // ---- The progress dialog ----

  void emptyTableListEndsAtTheFirstTick() {
    ProgressDialog dialog;
    dialog.job = JobOf({});
    // The run must end the dialog by itself: had the time limit done it, the result would be
    // kTimedOut, not 1.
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
      // Read right after the cancel, while the event loop still runs, to show that the dialog did
      // not close on the spot.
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
    // 70000 is above 65535, the most that 16 bits hold, so a count cut to that size would show up
    // in the bar's maximum. The tables need not exist, since the run is cancelled before the first
    // one is exported.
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
    // All 2000 rows are there although Cancel was pressed during the table, so the file is
    // complete and not cut off.
    QCOMPARE(FileText("BIG.SQL").count("INSERT INTO"), kBigRows);
    // One table finished out of three; the skipped ones do not move the bar.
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
    // The bar counts tables dealt with, the failed one included, so it reaches 2 although one file
    // was written.
    QCOMPARE(dialog.tableProgress->value(), 2);
  }

  // The message box of a failure runs its own event loop, which delivers further ticks.
  void aTickDuringTheRunStartsNoSecondRun() {
    QVERIFY(QDir::current().mkdir("DEPT.SQL"));
    ProgressDialog dialog;
    dialog.job = JobOf({"SCOTT.DEPT", "SCOTT.EMP"});
    int shown = 0;
    // Called from inside the run when DEPT fails, this plays the tick that a real message box
    // would let through. A second run would fail on DEPT again and raise shown above 1.
    DbSetMessageFunction([&](const std::string&) {
      ++shown;
      dialog.Tick();
    });
    const int result = RunModal(dialog, [] {});
    // Restored before the checks, because a failing QCOMPARE leaves the function at once, and the
    // installed lambda refers to locals that end with it.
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
    // The id stays 0, and the file below shows that the export ran without a single tick.
    QCOMPARE(dialog.timerId, 0);
    QCOMPARE(OutputFiles(), QStringList({"DEPT.SQL"}));
  }

  void theRowLineTellsTheRateAndTheTimeLeft_data() {
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("counted");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("text");
    // With no rows or no time there is no rate to work out, so the text is empty.
    QTest::newRow("no row yet") << qint64{0} << qint64{100} << qint64{500} << "";
    QTest::newRow("no time yet") << qint64{10} << qint64{100} << qint64{0} << "";
    QTest::newRow("a quarter in two seconds")
        << qint64{500} << qint64{2000} << qint64{2000} << "  250 rows/s, 0:06 left";
    // 100 rows in one second leave 6500, which take 65 seconds, shown as 1:05.
    QTest::newRow("minutes") << qint64{100} << qint64{6600} << qint64{1000}
                             << "  100 rows/s, 1:05 left";
    // 3602 rows left at one a second are an hour and two seconds; the hours appear once they are
    // needed.
    QTest::newRow("hours") << qint64{1} << qint64{3603} << qint64{1000}
                           << "  1 rows/s, 1:00:02 left";
    // From thousands on the rate is shortened: 421258 rows a second become 421k, and the same
    // number still to go takes one second.
    QTest::newRow("thousands a second")
        << qint64{421258} << qint64{842516} << qint64{1000} << "  421k rows/s, 0:01 left";
    QTest::newRow("millions a second")
        << qint64{26000000} << qint64{26000000} << qint64{2000} << "  13M rows/s, 0:00 left";
    // A table can have grown since it was counted. Thirty rows done of twenty would leave -10, and
    // the time left stays at 0:00.
    QTest::newRow("more rows than counted")
        << qint64{30} << qint64{20} << qint64{1000} << "  30 rows/s, 0:00 left";
  }
  void theRowLineTellsTheRateAndTheTimeLeft() {
    QFETCH(qint64, done);
    QFETCH(qint64, counted);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(RowRateText(done, counted, elapsedMs)), text);
  }

  void theRowLineAndBarFollowTheTable() {
    ProgressDialog dialog;
    dialog.job = JobOf({"SCOTT.BIG"});
    QCOMPARE(RunModal(dialog, [] {}), 1);
    QCOMPARE(dialog.tableStatusText->text(), QString("Exporting table 'SCOTT.BIG' . . ."));
    // The table export's line as it wrote it, then the rate and the time left.
    const QString line = dialog.rowStatusText->text();
    // arg fills both places, giving "Exporting row 2000 of 2000 rows" for BIG.
    const QString head = QString("Exporting row %1 of %1 rows  ->  100%").arg(kBigRows);
    QVERIFY2(line.startsWith(head), qPrintable(line));
    // The rate varies with the machine, so its form alone is checked. The whole part is optional,
    // since RowRateText gives an empty text when no time has passed.
    QVERIFY2(QRegularExpression(
                 QRegularExpression::anchoredPattern("(  [0-9]+[kM]? rows/s, 0:00 left)?"))
                 .match(line.mid(head.size()))
                 .hasMatch(),
             qPrintable(line));
    QCOMPARE(dialog.rowProgress->value(), kBigRows);
    QCOMPARE(dialog.rowProgress->maximum(), kBigRows);
  }

 private:
  DialogTestFixture fixture;
  // Held by pointer so that each test can have a new folder and cleanup can delete it while the
  // test object lives on.
  std::unique_ptr<QTemporaryDir> output;
};

// Supplies a main with a QApplication, which the widgets need. The moc file included after it
// holds the meta-object code for the Q_OBJECT classes defined in this source file.
QTEST_MAIN(ExportRunTest)
#include "export_run_test.moc"
