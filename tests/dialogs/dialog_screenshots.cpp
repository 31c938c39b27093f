// Renders the connect dialog, the export sheet's three pages, the progress dialog and the
// summary of a run from the real widgets into PNG files, on the demo database, for the README:
// dialog_screenshots DIR.
#include "db/db.h"
#include "res/dialog_ids.h"
#include "tests/dialogs/dialog_test_support.h"
#include "ui/connect_dialog.h"
#include "ui/export_progress_dlg.h"
#include "ui/export_sheet.h"
#include "ui/profile.h"
#include "ui/run_summary.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

QString outputFolder;
// Counted rather than fatal, so one bad picture does not stop the others; main turns a count above
// zero into exit code 1.
int failures = 0;

void Save(QWidget& widget, const QString& name) {
  const QString path = outputFolder + "/" + name + ".png";
  // grab paints the widget into a pixmap itself, so windows lying over it on the desktop do not
  // get into the picture.
  if (!widget.grab().save(path)) {
    std::fprintf(stderr, "dialog_screenshots: cannot write %s\n", qPrintable(path));
    ++failures;
    return;
  }
  std::printf("%s\n", qPrintable(path));
}

// Runs the database program as a child and hands it the password on standard input, which keeps it
// off the command line. The wait is bounded at 300000 ms, five minutes, and a nonzero exit code
// comes back as false with the child's error text printed.
bool MakeDemoDatabase(const QString& folder) {
  QProcess process;
  process.start(MORLIN_DB_PROGRAM, {"demo", folder, "--password-stdin"});
  process.waitForStarted();
  process.write("demo\n");
  // Closing the channel sends the buffered password and then end of input, so a child that reads
  // to the end does not wait for more.
  process.closeWriteChannel();
  process.waitForFinished(300000);
  if (process.exitCode() == 0) return true;
  std::fprintf(stderr, "dialog_screenshots: morlin-db demo: %s\n",
               process.readAllStandardError().constData());
  return false;
}

// Leaves the program logged on when it succeeds; the sheet and both runs that main starts
// afterwards depend on that connection.
void ConnectDialog(const QString& database) {
  // A profile as after a few starts: the demo alias remembered, two other host strings tried.
  WriteProfileString("Connect", "Usr", "DEMO");
  WriteProfileString("Connect", "Srv", "demo");
  const QStringList hosts = {"demo", "//db.example/sales", "~/morlin/test"};
  // The count and the entries must agree: three hosts give Items = 3 and the keys Item1 to Item3,
  // numbered from one.
  WriteProfileInt("ServerList", "Items", static_cast<int>(hosts.size()));
  for (int i = 0; i < hosts.size(); ++i) {
    WriteProfileString("ServerList", QString("Item%1").arg(i + 1), hosts[i]);
  }
  CConnectDlg dialog;
  RunModal(dialog, [&] {
    dialog.passwordEdit->setText("demo");
    // The picture has to come before the OK click, which ends the dialog.
    Save(dialog, "connect-dialog");
    dialog.Control<QComboBox>(IDC_HOST_STRING)->setEditText("demo");
    // Log on through the dialog itself, as the program does.
    dialog.Control<QPushButton>(IDOK)->click();
  });
  // The dialog's result is not looked at; the connection itself tells whether the logon worked.
  if (!DbIsConnected()) {
    std::fprintf(stderr, "dialog_screenshots: cannot log on to %s\n", qPrintable(database));
    ++failures;
  }
}

void ExportSheet() {
  SheetWindow window;
  // The view takes the sheet's preferred size and the sheet then fills it, replacing the size
  // MakeView gave.
  window.view.resize(window.sheet.sizeHint());
  window.sheet.setGeometry(0, 0, window.view.width(), window.view.height());
  PickSchema(window.sheet, "SHOP");
  SelectItems(window.sheet.tablePage.availableList, {"CODES", "PERSON"});
  PressAdd(window.sheet);
  // Selected but not added, so the picture shows two tables in the export list and two highlighted
  // ones still available.
  SelectItems(window.sheet.tablePage.availableList, {"BIG", "LINKS"});
  Save(window.sheet, "table-selection-page");

  window.sheet.SetActivePage(1);
  window.sheet.optionsPage.Control<QRadioButton>(IDC_CSV_METHOD)->click();
  window.sheet.optionsPage.Control<QLineEdit>(IDC_OUTPUT_FOLDER)
      ->setText(QDir::homePath() + "/exports/shop");
  Save(window.sheet, "general-options-page");

  window.sheet.SetActivePage(1);
  // Undoes the CSV choice made for the previous picture, since the next one is of the SQL
  // settings.
  window.sheet.optionsPage.Control<QRadioButton>(IDC_SQL_METHOD)->click();
  window.sheet.SetActivePage(0);
  // The export list holds CODES and PERSON by now; dropping CODES leaves PERSON as the one table
  // the clauses below are typed for.
  SelectItems(window.sheet.tablePage.exportList, {"CODES"});
  PressDel(window.sheet);
  window.sheet.SetActivePage(2);
  window.sheet.sqlPage.Control<QLineEdit>(IDC_WHERE_CLAUSE)->setText("BORN < DATE '1990-01-01'");
  window.sheet.sqlPage.Control<QLineEdit>(IDC_ORDER_BY_CLAUSE)->setText("NAME");
  window.sheet.sqlPage.Control<QAbstractButton>(IDC_ADD_COMMIT)->setChecked(true);
  Save(window.sheet, "sql-options-page");
}

void ProgressDialog(const QString& scratch) {
  // The job names no output folder, so the files go to the current one. Without this step the run
  // would write into the folder the program was started from.
  QDir::setCurrent(scratch);
  CExportProgressDlg dialog;
  dialog.job.tableNames = {"SHOP.PERSON", "SHOP.CODES", "SHOP.BIG", "SHOP.NOTES"};
  QTimer poll;
  poll.setInterval(0);
  bool saved = false;
  QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
    const QProgressBar* rows = dialog.rowProgress;
    // Waits until the status line names BIG and its row bar has reached two fifths: with a maximum
    // of 1000 rows, the picture is taken at 400 or later. The bar pointer is null until the dialog
    // has made its controls.
    if (saved || !rows || !dialog.tableStatusText->text().contains("BIG") ||
        rows->value() < rows->maximum() * 2 / 5) {
      return;
    }
    saved = true;
    poll.stop();
    Save(dialog, "progress-dialog");
  });
  poll.start();
  dialog.DoModal();
  if (!saved) {
    std::fprintf(stderr, "dialog_screenshots: the run ended before its picture\n");
    ++failures;
  }
}

// A run in which one table fails: a folder stands where its file would go.
void RunSummaryBox(const QString& scratch) {
  const QString folder = scratch + "/exports";
  QDir().mkpath(folder + "/CODES.SQL");
  CExportProgressDlg dialog;
  dialog.job.tableNames = {"SHOP.PERSON", "SHOP.CODES", "SHOP.NOTES", "SHOP.LINKS"};
  dialog.job.outputFolder = folder.toStdString();
  dialog.DoModal();
  // Exactly the one planned failure may be recorded here. A message left over from an earlier step
  // would be counted too.
  if (Messages().size() != 1) {
    std::fprintf(stderr, "dialog_screenshots: the run did not fail once\n");
    ++failures;
  }
  // The planned failure must not stay in the list, because main prints what is left there and
  // fails on it.
  ClearMessages();
  QMessageBox* box = ShowRunSummary(dialog.summary, nullptr);
  // Lets the box handle its pending show and layout events before it is painted.
  QApplication::processEvents();
  Save(*box, "run-summary");
  box->close();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  // Made absolute at once, because ProgressDialog changes the current folder and a relative path
  // would point elsewhere afterwards.
  outputFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(outputFolder);
  QTemporaryDir environment("/tmp/morlin-shots-XXXXXX");
  // Has to come before the database program is started, since a child process inherits these
  // environment variables.
  UsePrivateEnvironment(environment);
  const QString database = environment.path() + "/demo";
  if (!MakeDemoDatabase(database)) return 1;
  QFile hosts(environment.path() + "/no-such.hosts");  // the alias file the environment names
  if (!hosts.open(QIODevice::WriteOnly)) return 1;
  // Gives the database folder the alias demo, the host string that ConnectDialog logs on with.
  hosts.write(("[demo]\ndriver=local\npath=" + database + "\n").toUtf8());
  hosts.close();

  ConnectDialog(database);
  if (DbIsConnected()) {
    ExportSheet();
    ProgressDialog(environment.path());
    RunSummaryBox(environment.path());
  }
  DbLogoff();
  for (const std::string& message : Messages()) std::fprintf(stderr, "%s\n", message.c_str());
  return failures == 0 && Messages().empty() ? 0 : 1;
}
