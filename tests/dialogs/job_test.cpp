// The job of the window: remembered per logon, saved as a job file that morlin-export runs,
// and copied as a command line that a shell runs, each writing the files the window writes.
#include "app/morlin_view.h"
#include "db/db.h"
#include "export/job_file.h"
#include "res/dialog_ids.h"
#include "res/resource_ids.h"
#include "tests/dialogs/dialog_test_support.h"
#include "ui/command_actions.h"
#include "ui/export_sheet.h"
#include "ui/last_job.h"
#include "ui/profile.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {

struct Logon {
  QString user;
  QString password;
  QString host;
};

QMap<QString, QByteArray> FilesIn(const QString& folder) {
  QMap<QString, QByteArray> files;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::ReadOnly)) files[name] = file.readAll();
  }
  return files;
}

// The folder's files moved into a new folder beside it, whose path is returned.
QString MoveAside(const QString& folder, const QString& as) {
  const QString aside = QDir(folder).absoluteFilePath("../" + as);
  QDir().mkpath(aside);
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    QFile::rename(QDir(folder).filePath(name), QDir(aside).filePath(name));
  }
  return QDir::cleanPath(aside);
}

// What the person chooses in the window before a run.
using Choices = std::function<void(CExportSheet& sheet, const QString& folder)>;
}  // namespace
Q_DECLARE_METATYPE(Choices)
namespace {

void SetFolder(CExportSheet& sheet, const QString& folder) {
  QVERIFY(sheet.SetActivePage(1));
  sheet.optionsPage.Control<QLineEdit>(IDC_OUTPUT_FOLDER)->setText(folder);
}

void ClickRadio(CPropertyPage& page, int id) {
  QTest::mouseClick(page.Control<QRadioButton>(id), Qt::LeftButton);
}

}  // namespace

class JobTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(fixture.SetUp(DialogTestFixture::Content::SampleSchemas), qPrintable(fixture.failure));
    qputenv("SOURCE_DATE_EPOCH", "899456707");
    // Same database, two host strings: two logons.
    hostA = fixture.database.path();
    hostB = fixture.database.path() + "/.";
  }

  void init() {
    ClearMessages();
    ClearProfile();
  }

  void cleanup() { DbLogoff(); }

  // ---- The last job, per user and host string ----

  void theLastJobComesBackForItsOwnLogonOnly() {
    const Logon scottA{"SCOTT", "scott", hostA}, scottB{"SCOTT", "scott", hostB};
    const Logon hrA{"HR", "hr", hostA}, emptyB{"EMPTY", "empty", hostB};
    QTemporaryDir out;
    // SCOTT on A: two tables as CSV with semicolons and a condition.
    Run(scottA, [&](CExportSheet& sheet) {
      PickSchema(sheet, "SCOTT");
      SelectItems(sheet.tablePage.availableList, {"DEPT", "EMP"});
      PressAdd(sheet);
      SetFolder(sheet, out.path() + "/a");
      ClickRadio(sheet.optionsPage, IDC_CSV_METHOD);
      ClickRadio(sheet.optionsPage, IDC_SEMICOLON_DELIMITER);
      QVERIFY(sheet.SetActivePage(2));
      sheet.sqlPage.Control<QLineEdit>(IDC_WHERE_CLAUSE)->setText("1 = 1");
      QVERIFY(sheet.StartExporting());
    });
    // SCOTT on B has nothing yet: his own schema, nothing chosen, the defaults.
    Run(scottB, [&](CExportSheet& sheet) {
      QCOMPARE(sheet.tablePage.schemaCombo->currentText(), QString("SCOTT"));
      QVERIFY(sheet.tablePage.availableList->count() > 0);
      QCOMPARE(Items(sheet.tablePage.exportList), QStringList());
      QCOMPARE(sheet.Options().format, OutputFormat::Sql);
      PickSchema(sheet, "HR");
      SelectItems(sheet.tablePage.availableList, {"JOBS"});
      PressAdd(sheet);
      SetFolder(sheet, out.path() + "/b");
      QVERIFY(sheet.SetActivePage(2));
      QTest::mouseClick(sheet.sqlPage.Control<QWidget>(IDC_ADD_COMMIT), Qt::LeftButton);
      sheet.sqlPage.Control<QComboBox>(IDC_SQL_TARGET)->setCurrentText("sqlite");
      sheet.sqlPage.Control<QLineEdit>(IDC_ROWS_PER_INSERT)->setText("7");
      QVERIFY(sheet.StartExporting());
    });
    // HR on A: its own schema; EMPTY on B: its own has no table, so none is shown.
    Run(hrA, [&](CExportSheet& sheet) {
      QCOMPARE(sheet.tablePage.schemaCombo->currentText(), QString("HR"));
      QCOMPARE(Items(sheet.tablePage.exportList), QStringList());
    });
    Run(emptyB, [&](CExportSheet& sheet) {
      QCOMPARE(sheet.tablePage.schemaCombo->currentIndex(), -1);
      QCOMPARE(sheet.tablePage.availableList->count(), 0);
    });
    // Each of SCOTT's logons gets its own job back, every page as it was left.
    Run(scottA, [&](CExportSheet& sheet) {
      QCOMPARE(sheet.tablePage.schemaCombo->currentText(), QString("SCOTT"));
      QCOMPARE(Items(sheet.tablePage.exportList), QStringList({"DEPT", "EMP"}));
      QVERIFY(!Items(sheet.tablePage.availableList).contains("DEPT"));
      QVERIFY(sheet.SetActivePage(1));
      QVERIFY(sheet.optionsPage.Control<QRadioButton>(IDC_CSV_METHOD)->isChecked());
      QVERIFY(sheet.optionsPage.Control<QRadioButton>(IDC_SEMICOLON_DELIMITER)->isChecked());
      QCOMPARE(sheet.optionsPage.Control<QLineEdit>(IDC_OUTPUT_FOLDER)->text(), out.path() + "/a");
      QVERIFY(sheet.SetActivePage(2));
      QCOMPARE(sheet.sqlPage.Control<QLineEdit>(IDC_WHERE_CLAUSE)->text(), QString("1 = 1"));
    });
    Run(scottB, [&](CExportSheet& sheet) {
      QCOMPARE(sheet.tablePage.schemaCombo->currentText(), QString("HR"));
      QCOMPARE(Items(sheet.tablePage.exportList), QStringList({"JOBS"}));
      const ExportOptions options = sheet.Options();
      QCOMPARE(options.format, OutputFormat::Sql);
      QVERIFY(options.addCommit);
      QCOMPARE(options.whereClause, std::string());
      QVERIFY(options.target == oci::SqlDialect::Sqlite);
      QCOMPARE(options.rowsPerInsert, 7);
    });
    QVERIFY(!ProfileText().contains("scott"));  // no password
    QVERIFY(Messages().empty());
  }

  // Never chosen, the folder stays the one the program starts in, whatever the last job.
  void theStartFolderStaysTheDefault() {
    const Logon scott{"SCOTT", "scott", hostA};
    QTemporaryDir first, second;
    QVERIFY(QDir::setCurrent(first.path()));
    Run(scott, [&](CExportSheet& sheet) {
      PickSchema(sheet, "SCOTT");
      SelectItems(sheet.tablePage.availableList, {"DEPT"});
      PressAdd(sheet);
      QVERIFY(sheet.StartExporting());
    });
    QVERIFY(QFile::exists(first.path() + "/DEPT.SQL"));
    QVERIFY(QDir::setCurrent(second.path()));
    Run(scott, [&](CExportSheet& sheet) {
      QCOMPARE(Items(sheet.tablePage.exportList), QStringList({"DEPT"}));
      QCOMPARE(sheet.OutputFolder(), QDir::currentPath());
    });
    QDir::setCurrent(QDir::tempPath());
  }

  // A table dropped since, or one whose name changed case, is not chosen; the rest are.
  void aVanishedTableIsSimplyNotChosen() {
    const Logon scott{"SCOTT", "scott", hostA};
    QVERIFY(fixture.database.Run("SCOTT", "scott", "CREATE TABLE GONE (A NUMBER);"));
    JobFile job;
    job.options = DefaultOptions();
    job.user = "SCOTT";
    job.host = hostA.toStdString();
    job.schema = "SCOTT";
    job.tables = {"DEPT", "GONE", "\"emp\""};
    QVERIFY(RememberJob(job));
    QVERIFY(fixture.database.Run("SCOTT", "scott", "DROP TABLE GONE;"));
    Run(scott, [&](CExportSheet& sheet) {
      QCOMPARE(Items(sheet.tablePage.exportList), QStringList({"DEPT"}));
    });
    // A schema that is gone leaves none chosen rather than one that starts alike.
    job.schema = "SCOT";
    QVERIFY(RememberJob(job));
    Run(scott, [&](CExportSheet& sheet) {
      QCOMPARE(sheet.tablePage.schemaCombo->currentIndex(), -1);
      QCOMPARE(sheet.tablePage.exportList->count(), 0);
    });
  }

  // ---- The job saved and the command line copied, run without the window ----

  void theSavedJobAndTheCopiedCommandWriteTheWindowsFiles_data() {
    QTest::addColumn<Choices>("choose");
    QTest::newRow("SQL of a schema with an apostrophe, delete and commit")
        << Choices([](CExportSheet& sheet, const QString& folder) {
             PickSchema(sheet, "O'HARE");
             SelectItems(sheet.tablePage.availableList, {"FLIGHTS"});
             PressAdd(sheet);
             SetFolder(sheet, folder);
             QVERIFY(sheet.SetActivePage(2));
             QTest::mouseClick(sheet.sqlPage.Control<QWidget>(IDC_DELETE_FIRST), Qt::LeftButton);
             QTest::mouseClick(sheet.sqlPage.Control<QWidget>(IDC_ADD_COMMIT), Qt::LeftButton);
           });
    QTest::newRow("CSV with a tab, a quote for strings, a condition and an order")
        << Choices([](CExportSheet& sheet, const QString& folder) {
             PickSchema(sheet, "SCOTT");
             SelectItems(sheet.tablePage.availableList, {"DEPT", "EMP", "SALGRADE"});
             PressAdd(sheet);
             SetFolder(sheet, folder);
             ClickRadio(sheet.optionsPage, IDC_CSV_METHOD);
             ClickRadio(sheet.optionsPage, IDC_TAB_DELIMITER);
             sheet.optionsPage.Control<QLineEdit>(IDC_STRING_DELIMITER)->setText("'");
             sheet.optionsPage.Control<QLineEdit>(IDC_DATE_FORMAT)->setText("DD.MM.YYYY HH24:MI");
             QVERIFY(sheet.SetActivePage(2));
             sheet.sqlPage.Control<QLineEdit>(IDC_WHERE_CLAUSE)->setText("1 = 1 -- # all");
             sheet.sqlPage.Control<QLineEdit>(IDC_ORDER_BY_CLAUSE)->setText("2 DESC, 1");
           });
    QTest::newRow("RFC 4180 CSV with a NULL text, gzip and a name pattern")
        << Choices([](CExportSheet& sheet, const QString& folder) {
             PickSchema(sheet, "SCOTT");
             SelectItems(sheet.tablePage.availableList, {"EMP", "BONUS"});
             PressAdd(sheet);
             SetFolder(sheet, folder);
             ClickRadio(sheet.optionsPage, IDC_CSV_METHOD);
             sheet.optionsPage.Control<QComboBox>(IDC_CSV_DIALECT)->setCurrentText("rfc4180");
             sheet.optionsPage.Control<QLineEdit>(IDC_NULL_TEXT)->setText("(null)");
             sheet.optionsPage.Control<QComboBox>(IDC_COMPRESSION)->setCurrentText("gzip");
             sheet.optionsPage.Control<QLineEdit>(IDC_FILE_NAME_PATTERN)
                 ->setText("{schema} {table}{ext}");
           });
    QTest::newRow("SQL for PostgreSQL, three rows an INSERT, a COMMIT every two")
        << Choices([](CExportSheet& sheet, const QString& folder) {
             PickSchema(sheet, "SCOTT");
             SelectItems(sheet.tablePage.availableList, {"SALGRADE"});
             PressAdd(sheet);
             SetFolder(sheet, folder);
             QVERIFY(sheet.SetActivePage(2));
             sheet.sqlPage.Control<QComboBox>(IDC_SQL_TARGET)->setCurrentText("postgres");
             sheet.sqlPage.Control<QLineEdit>(IDC_ROWS_PER_INSERT)->setText("3");
             sheet.sqlPage.Control<QLineEdit>(IDC_COMMIT_EVERY)->setText("2");
           });
  }

  void theSavedJobAndTheCopiedCommandWriteTheWindowsFiles() {
    QFETCH(Choices, choose);
    QTemporaryDir out;
    const QString folder = out.path() + "/files with 'blanks'";
    WriteProfileString("Connect", "Usr", "SCOTT");
    WriteProfileString("Connect", "Srv", hostA);
    QVERIFY(DbLogon("SCOTT", "scott", hostA.toUtf8().constData()));
    CommandActions commands;
    auto view = std::make_unique<CMorlinView>(commands, nullptr);
    view->resize(900, 600);
    view->OnInitialUpdate();
    QVERIFY(view->exportSheet);
    view->show();
    choose(*view->exportSheet, folder);
    if (QTest::currentTestFailed()) return;

    const QString jobPath = out.path() + "/window.job";
    view->chooseJobToSave = [&](QWidget*) { return jobPath; };
    view->OnSaveJob();
    view->OnCopyCommandLine();
    const QString commandLine = QGuiApplication::clipboard()->text();
    QVERIFY(commandLine.startsWith("morlin-export "));
    QVERIFY2(!commandLine.contains("scott") && !commandLine.contains("password"),
             qPrintable(commandLine));
    QVERIFY(commands.Execute(ID_START_EXPORTING));
    QVERIFY(Messages().empty());
    const QMap<QString, QByteArray> window = FilesIn(folder);
    QVERIFY(!window.isEmpty());
    // The pages' choices reached the files, not only the job.
    const QString tag = QTest::currentDataTag();
    if (tag.startsWith("RFC")) {
      QCOMPARE(window.keys(), QStringList({"SCOTT BONUS.CSV.gz", "SCOTT EMP.CSV.gz"}));
    }
    if (tag.startsWith("SQL for")) {
      const QByteArray script = window.value("SALGRADE.SQL");
      // PostgreSQL's folding, rows sharing statements, COMMITs on the way.
      QVERIFY2(script.contains("INSERT INTO salgrade "), script.constData());
      QVERIFY2(script.count("INSERT INTO") < 5, script.constData());
      QVERIFY2(script.count("COMMIT;") >= 2, script.constData());
    }
    MoveAside(folder, "by-window");

    QProcess job;
    job.start(MORLIN_EXPORT_PROGRAM, {"--job", jobPath, "--password-stdin", "--quiet"});
    job.write("scott\n");
    job.closeWriteChannel();
    QVERIFY(job.waitForFinished(60000));
    QVERIFY2(job.exitCode() == 0, job.readAllStandardError().constData());
    QCOMPARE(FilesIn(folder), window);
    MoveAside(folder, "by-job");

    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(
        "PATH", QFileInfo(MORLIN_EXPORT_PROGRAM).absolutePath() + ":" + environment.value("PATH"));
    shell.setProcessEnvironment(environment);
    shell.start("/bin/sh", {"-c", "echo scott | " + commandLine + " --password-stdin --quiet"});
    QVERIFY(shell.waitForFinished(60000));
    QVERIFY2(shell.exitCode() == 0, qPrintable(commandLine + "\n" + shell.readAllStandardError()));
    QCOMPARE(FilesIn(folder), window);
  }

  // A job file opened in the window shows its schema, tables and options.
  void openJobShowsTheFile() {
    QTemporaryDir out;
    QFile file(out.path() + "/opened.job");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "user=\"SOMEONE\"\nschema=\"hr\"\ntable=[\"jobs\",\"REGIONS\"]\nformat=\"csv\"\n"
        "field-delimiter=\" \"\norder-by=\"1\"\n");
    file.close();
    QVERIFY(fixture.LogOnAsScott());
    CommandActions commands;
    CMorlinView view(commands, nullptr);
    view.OnInitialUpdate();
    view.chooseJobToOpen = [&](QWidget*) { return file.fileName(); };
    view.OnOpenJob();
    CExportSheet& sheet = *view.exportSheet;
    QCOMPARE(sheet.tablePage.schemaCombo->currentText(), QString("HR"));
    QCOMPARE(Items(sheet.tablePage.exportList), QStringList({"JOBS", "REGIONS"}));
    const ExportOptions options = sheet.Options();
    QCOMPARE(options.format, OutputFormat::Csv);
    QCOMPARE(options.fieldDelimiter, std::string(" "));
    QCOMPARE(options.orderByClause, std::string("1"));
    QCOMPARE(options.dateFormat, DefaultOptions(OutputFormat::Csv).dateFormat);
    QVERIFY(Messages().empty());

    // A file that is no job says so and leaves the window as it was.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("colour=\"red\"\n");
    file.close();
    view.OnOpenJob();
    QCOMPARE(Messages().size(), size_t(1));
    QVERIFY2(QString::fromStdString(Messages().front()).contains("not an option of a job: colour"),
             Messages().front().c_str());
    QCOMPARE(Items(sheet.tablePage.exportList), QStringList({"JOBS", "REGIONS"}));

    // A format the method buttons do not offer is not turned into a SQL script.
    ClearMessages();
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("table=[\"DEPT\"]\nformat=\"jsonl\"\n");
    file.close();
    view.OnOpenJob();
    QCOMPARE(Messages().size(), size_t(1));
    QVERIFY(QString::fromStdString(Messages().front()).contains("morlin-export --job"));
    QCOMPARE(Items(sheet.tablePage.exportList), QStringList({"JOBS", "REGIONS"}));
    QCOMPARE(sheet.Options().format, OutputFormat::Csv);
  }

 private:
  // The window after a logon: its last job shown, act played on it.
  void Run(const Logon& logon, const std::function<void(CExportSheet&)>& act) {
    QVERIFY(DbLogon(logon.user.toUtf8().constData(), logon.password.toUtf8().constData(),
                    logon.host.toUtf8().constData()));
    {
      SheetWindow window;
      window.sheet.logonUser = logon.user;
      window.sheet.logonHost = logon.host;
      window.sheet.ShowLastJob();
      act(window.sheet);
    }
    DbLogoff();
  }

  DialogTestFixture fixture;
  QString hostA;
  QString hostB;
};

QTEST_MAIN(JobTest)
#include "job_test.moc"
