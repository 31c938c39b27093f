// What the dialog tests share: a private profile and environment, the recorded messages,
// and running a modal dialog with actions played once it is up.
#pragma once

#include "tests/dialogs/local_database.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

class CDialog;

// Points the profile, the alias file and the default local database's parent folder into
// dir, registers the drivers and records every message instead of showing it. Call from
// initTestCase, before anything reads the profile.
void UsePrivateEnvironment(const QTemporaryDir& dir);

// Records the messages again after a test installed a message function of its own.
void RecordMessages();
// The messages shown since the last ClearMessages.
const std::vector<std::string>& Messages();
void ClearMessages();

// The profile file's whole text, to look for what must never be in it.
QString ProfileText();
// Removes every profile entry.
void ClearProfile();

// DoModal with act played once the dialog's event loop runs. A dialog still open after the
// time limit is ended with kTimedOut, so that a broken dialog fails the test, not the run.
inline constexpr int kTimedOut = -1000;
int RunModal(CDialog& dialog, const std::function<void()>& act, int limitMs = 20000);

// The ways a user cancels a dialog, as the rows of an int column "how" in a _data function.
void AddCancelRows();
// Cancels dialog as the row says: its cancel button, the Escape key or the close box.
void CancelBy(int how, CDialog& dialog, int cancelButtonId);

// The schemas the sheet tests pick from, each user's password its name in lower case:
//   EMPTY   no tables
//   HR      JOBS, REGIONS and one table with a 100-character name; granted to SCOTT
//   O'HARE  FLIGHTS; granted to SCOTT
//   SCOTT   BONUS (empty), DEPT (4 rows), EMP (3 rows), SALGRADE (5 rows), and BIG with
//           `kBigRows` rows when withBig is set
// False with db.lastError set when morlin-db refused something.
inline constexpr int kBigRows = 2000;
bool MakeSampleSchemas(LocalDatabase& db, bool withBig = false);
// The name of HR's long table.
QString LongTableName();

// The private environment and the local database that a dialog test's cases share. A member
// of the test object, so that both are made before initTestCase and go after the last case.
class DialogTestFixture {
 public:
  enum class Content {
    ScottAlone,            // the user SCOTT, password "tiger", without tables
    SampleSchemas,         // MakeSampleSchemas
    SampleSchemasWithBig,  // MakeSampleSchemas with SCOTT's BIG table
  };
  // UsePrivateEnvironment on the temporary folder, and the database filled; call from
  // initTestCase. False with failure set when something was refused.
  bool SetUp(Content content);
  // Logs on as SCOTT of the sample schemas.
  bool LogOnAsScott() const;

  QString failure;  // what SetUp could not do, for the test's message
  QTemporaryDir environment;
  LocalDatabase database;
};

class CExportSheet;
class QListWidget;
class QWidget;

// The main window's view with the export sheet over it, made as the view makes it. Log on
// first: the first page reads the schemas when it is created.
class SheetWindow {
 public:
  SheetWindow();
  ~SheetWindow();
  CExportSheet& sheet;
  QWidget& view;
};

// What the user does on the table selection page.
void PickSchema(CExportSheet& sheet, const QString& schema);
void SelectItems(QListWidget* list, const QStringList& texts);
void PressAdd(CExportSheet& sheet);
void PressDel(CExportSheet& sheet);
QStringList Items(const QListWidget* list);
