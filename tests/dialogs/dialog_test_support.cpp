/*
 * Redirects settings, alias file and data folder into a temporary folder, fills a local database
 * with known users and tables, and plays a user's actions on the dialogs. A test calls
 * DialogTestFixture::SetUp first, which sets the environment before it fills the database; a logon
 * follows, and then a SheetWindow can be made. Messages from the database layer are collected in
 * one list shared by the whole program, which tests read and clear. RunModal drives modal dialogs
 * from timers, while the helpers at the end work directly on the sheet's table page.
 */
#include "tests/dialogs/dialog_test_support.h"

#include "db/db.h"
#include "oci/drivers.h"
#include "res/dialog_ids.h"
#include "ui/dialog.h"
#include "ui/export_sheet.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

namespace {

std::vector<std::string>& RecordedMessages() {
  // Built on first use, so the list exists however early a message arrives.
  static std::vector<std::string> messages;
  return messages;
}

}  // namespace

void UsePrivateEnvironment(const QTemporaryDir& dir) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + "/config");
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path() + "/config");
  qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
  qputenv("MORLIN_HOSTS", (dir.path() + "/no-such.hosts").toUtf8());
  // A value inherited from the caller's shell would otherwise reach the tests.
  qunsetenv("MORLIN_LOCAL_DB");
  // Cheap password hashes for the users the tests make: they guard nothing.
  qputenv("MORLIN_TEST_WEAK_PASSWORD_HASH", "1");
  // Keeps the drivers from being registered twice when the function is called again in the same
  // process; the paths and the message function are set anew each time.
  static bool registered = false;
  if (!registered) oci::RegisterBuiltinDrivers();
  registered = true;
  RecordMessages();
}

void RecordMessages() {
  DbSetMessageFunction([](const std::string& text) { RecordedMessages().push_back(text); });
}

const std::vector<std::string>& Messages() { return RecordedMessages(); }

void ClearMessages() { RecordedMessages().clear(); }

QString ProfileText() {
  QSettings settings(QStringLiteral("Quendal"), QStringLiteral("Morlin"));
  // Writes pending changes out first, so the file read below holds what was set so far. A file
  // that cannot be opened gives an empty text.
  settings.sync();
  QFile file(settings.fileName());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void ClearProfile() {
  QSettings settings(QStringLiteral("Quendal"), QStringLiteral("Morlin"));
  settings.clear();
  settings.sync();
}

int RunModal(CDialog& dialog, const std::function<void()>& act, int limitMs) {
  // Queued before DoModal blocks, so act runs from the dialog's own event loop. Both timers have
  // the dialog as context and are dropped if it is destroyed before they fire.
  QTimer::singleShot(0, &dialog, act);
  QTimer::singleShot(limitMs, &dialog, [&dialog] {
    if (dialog.isVisible()) dialog.EndDialog(kTimedOut);
  });
  return dialog.DoModal();
}

void AddCancelRows() {
  QTest::addColumn<int>("how");
  QTest::newRow("Cancel button") << 0;
  QTest::newRow("Escape key") << 1;
  QTest::newRow("close box") << 2;
}

void CancelBy(int how, CDialog& dialog, int cancelButtonId) {
  if (how == 0) QTest::mouseClick(dialog.Control<QPushButton>(cancelButtonId), Qt::LeftButton);
  if (how == 1) QTest::keyClick(&dialog, Qt::Key_Escape);
  if (how == 2) dialog.close();
}

// One T and 99 X make the 100 characters.
QString LongTableName() { return "T" + QString(99, 'X'); }

bool MakeSampleSchemas(LocalDatabase& db, bool withBig) {
  for (const char* user : {"EMPTY", "HR", "O'HARE", "SCOTT"}) {
    if (!db.AddUser(user, QString(user).toLower())) return false;
  }
  const QString hr =
      "CREATE TABLE JOBS (JOB_ID VARCHAR2(10), TITLE VARCHAR2(35));\n"
      "INSERT INTO JOBS VALUES ('AD_PRES', 'President');\n"
      "CREATE TABLE REGIONS (REGION_ID NUMBER, NAME VARCHAR2(25));\n"
      "CREATE TABLE " +
      LongTableName() +
      " (ID NUMBER);\n"
      "COMMIT;\n";
  QString scott =
      "CREATE TABLE DEPT (DEPTNO NUMBER(2), DNAME VARCHAR2(14), LOC VARCHAR2(13));\n"
      "INSERT INTO DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK');\n"
      "INSERT INTO DEPT VALUES (20, 'RESEARCH', 'DALLAS');\n"
      "INSERT INTO DEPT VALUES (30, 'SALES', 'CHICAGO');\n"
      "INSERT INTO DEPT VALUES (40, 'OPERATIONS', 'BOSTON');\n"
      "CREATE TABLE EMP (EMPNO NUMBER(4), ENAME VARCHAR2(10), DEPTNO NUMBER(2));\n"
      "INSERT INTO EMP VALUES (7839, 'KING', 10);\n"
      "INSERT INTO EMP VALUES (7698, 'BLAKE', 30);\n"
      "INSERT INTO EMP VALUES (7782, 'CLARK', 10);\n"
      "CREATE TABLE BONUS (ENAME VARCHAR2(10), SAL NUMBER);\n"
      "CREATE TABLE SALGRADE (GRADE NUMBER, LOSAL NUMBER, HISAL NUMBER);\n"
      "INSERT INTO SALGRADE VALUES (1, 700, 1200);\n"
      "INSERT INTO SALGRADE VALUES (2, 1201, 1400);\n"
      "INSERT INTO SALGRADE VALUES (3, 1401, 2000);\n"
      "INSERT INTO SALGRADE VALUES (4, 2001, 3000);\n"
      "INSERT INTO SALGRADE VALUES (5, 3001, 9999);\n";
  if (withBig) {
    scott += "CREATE TABLE BIG (ID NUMBER, NOTE VARCHAR2(40));\n";
    for (int id = 1; id <= kBigRows; ++id) {
      // arg replaces both places marked %1, so id 7 gives VALUES (7, 'row number 7').
      scott += QString("INSERT INTO BIG VALUES (%1, 'row number %1');\n").arg(id);
    }
  }
  scott += "COMMIT;\n";
  const QString ohare = "CREATE TABLE FLIGHTS (NO VARCHAR2(6));\nCOMMIT;\n";
  // The chain stops at the first step refused. The users must exist by now, as each script runs
  // under its own user and password, and the grants wait until the tables are made.
  return db.Run("HR", "hr", hr) && db.Run("O'HARE", "o'hare", ohare) &&
         db.Run("SCOTT", "scott", scott) && db.Grant("SCOTT", "HR") && db.Grant("SCOTT", "O'HARE");
}

bool DialogTestFixture::SetUp(Content content) {
  if (!environment.isValid()) {
    failure = "no temporary folder for the environment";
    return false;
  }
  UsePrivateEnvironment(environment);
  bool filled = database.ok();
  if (filled && content == Content::ScottAlone) filled = database.AddUser("SCOTT", "tiger");
  if (filled && content != Content::ScottAlone) {
    filled = MakeSampleSchemas(database, content == Content::SampleSchemasWithBig);
  }
  if (!filled) failure = database.lastError;
  return filled;
}

bool DialogTestFixture::LogOnAsScott() const {
  // The password is the one MakeSampleSchemas sets. With Content::ScottAlone it is "tiger", so
  // this logon belongs to the sample schemas.
  return DbLogon("SCOTT", "scott", database.path().toUtf8().constData());
}

namespace {

QWidget* MakeView() {
  auto* view = new QWidget;
  view->resize(760, 420);
  return view;
}

}  // namespace

SheetWindow::SheetWindow()
    : sheet(*new CExportSheet("Property Sheet", MakeView(), 0)), view(*sheet.parentWidget()) {
  sheet.CreateOver(&view);
  view.show();
}

// The sheet is a child of the view, so Qt deletes it along with the view; deleting it here as well
// would free it twice.
SheetWindow::~SheetWindow() { delete &view; }

void PickSchema(CExportSheet& sheet, const QString& schema) {
  QComboBox* combo = sheet.tablePage.schemaCombo;
  // A schema that is not listed gives -1, which leaves the combo without a choice.
  const int index = combo->findText(schema, Qt::MatchExactly | Qt::MatchCaseSensitive);
  combo->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so it is
  // sent by hand.
  emit combo->activated(index);  // what the user's choice sends
}

void SelectItems(QListWidget* list, const QStringList& texts) {
  // Starts from nothing, so the selection ends up as the given texts alone; a text that is not in
  // the list is passed over.
  list->clearSelection();
  for (int i = 0; i < list->count(); ++i) {
    if (texts.contains(list->item(i)->text())) list->item(i)->setSelected(true);
  }
}

void PressAdd(CExportSheet& sheet) {
  QTest::mouseClick(sheet.tablePage.Control<QPushButton>(IDC_ADD), Qt::LeftButton);
}

void PressDel(CExportSheet& sheet) {
  QTest::mouseClick(sheet.tablePage.Control<QPushButton>(IDC_DEL), Qt::LeftButton);
}

QStringList Items(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}
