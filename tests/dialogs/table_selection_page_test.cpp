// The table selection page on a real local database: the schema list, a schema's tables,
// moving tables between the two lists, and schema names that need quoting.
#include "db/db.h"
#include "tests/dialogs/dialog_test_support.h"
#include "ui/export_sheet.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

// Drives the table selection page through its real widgets, against a database that the fixture
// prepares once for the whole run. A logon before each test and a logoff after it bracket a
// SheetWindow that the test builds itself, so the sheet must be made inside the test body. The
// tests pick a schema, select rows, press Add or Del and compare the two lists, with Items for
// every row and this helper for the rows the filter leaves visible. A message left unread at the
// end of a test fails it, even when its own checks passed.
QStringList Shown(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) {
    // The filter hides rows and does not remove them, so a plain walk over the list would report
    // tables the user cannot see.
    if (!list->item(i)->isHidden()) items << list->item(i)->text();
  }
  return items;
}

}  // namespace

class TableSelectionPageTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(fixture.SetUp(DialogTestFixture::Content::SampleSchemas), qPrintable(fixture.failure));
  }

  void init() {
    // Cleared before the logon, so that a message the logon itself raises is still there for
    // cleanup to find.
    ClearMessages();
    QVERIFY(fixture.LogOnAsScott());
  }

  void cleanup() {
    // The condition guards Messages()[0]: the macro may evaluate its description on success too,
    // when there is no first message.
    QVERIFY2(Messages().empty(), Messages().empty() ? "" : Messages()[0].c_str());
    DbLogoff();
  }

  void startUpListsTheSchemasInQueryOrderAndNoTables() {
    SheetWindow window;
    CTableSelectionPage& page = window.sheet.tablePage;
    QStringList schemas;
    for (int i = 0; i < page.schemaCombo->count(); ++i) schemas << page.schemaCombo->itemText(i);
    QCOMPARE(schemas, QStringList({"EMPTY", "HR", "O'HARE", "SCOTT"}));
    // A QComboBox makes its first item current when it is filled, so -1 holds only if the page
    // resets the selection; otherwise EMPTY would look chosen while schemaName is empty.
    QCOMPARE(page.schemaCombo->currentIndex(), -1);
    QCOMPARE(page.schemaName, QString());
    QVERIFY(Items(page.availableList).isEmpty());
    QVERIFY(Items(page.exportList).isEmpty());
  }

  void pickingASchemaListsItsTablesSorted_data() {
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QStringList>("tables");
    QTest::newRow("own schema") << "SCOTT" << QStringList{"BONUS", "DEPT", "EMP", "SALGRADE"};
    QTest::newRow("granted schema, a name longer than 59 bytes")
        << "HR" << QStringList{"JOBS", "REGIONS", LongTableName()};
    // No tables is a valid answer: the list stays empty and no message may appear, or cleanup
    // fails the row.
    QTest::newRow("schema without tables") << "EMPTY" << QStringList{};
    // An apostrophe ends an SQL string literal, so this row fails if the name goes into a query
    // without being doubled.
    QTest::newRow("schema with an apostrophe") << "O'HARE" << QStringList{"FLIGHTS"};
  }
  void pickingASchemaListsItsTablesSorted() {
    QFETCH(QString, schema);
    QFETCH(QStringList, tables);
    SheetWindow window;
    PickSchema(window.sheet, schema);
    QCOMPARE(window.sheet.tablePage.schemaName, schema);
    QCOMPARE(Items(window.sheet.tablePage.availableList), tables);
    QVERIFY(Items(window.sheet.tablePage.exportList).isEmpty());
  }

  // The chosen names belong to the schema they were picked from. Kept after the change, DEPT and
  // EMP would stand beside schemaName HR, which has no such tables.
  void changingTheSchemaDropsTheChosenTables() {
    SheetWindow window;
    CTableSelectionPage& page = window.sheet.tablePage;
    PickSchema(window.sheet, "SCOTT");
    SelectItems(page.availableList, {"DEPT", "EMP"});
    PressAdd(window.sheet);
    QCOMPARE(Items(page.exportList), QStringList({"DEPT", "EMP"}));
    PickSchema(window.sheet, "HR");
    QVERIFY(Items(page.exportList).isEmpty());
    QCOMPARE(Items(page.availableList), QStringList({"JOBS", "REGIONS", LongTableName()}));
    QCOMPARE(page.schemaName, QString("HR"));
  }

  void movingSelectionsThatAreNotAdjacentBothWays() {
    SheetWindow window;
    CTableSelectionPage& page = window.sheet.tablePage;
    PickSchema(window.sheet, "SCOTT");

    // Rows 0 and 2 are taken. Once BONUS is gone EMP sits at row 1, so a loop that removed by the
    // old indexes would move SALGRADE instead.
    SelectItems(page.availableList, {"BONUS", "EMP"});
    PressAdd(window.sheet);
    QCOMPARE(Items(page.availableList), QStringList({"DEPT", "SALGRADE"}));
    QCOMPARE(Items(page.exportList), QStringList({"BONUS", "EMP"}));

    // The target list stays sorted: DEPT lands between BONUS and EMP and is not appended behind
    // them.
    SelectItems(page.availableList, {"DEPT", "SALGRADE"});
    PressAdd(window.sheet);
    QVERIFY(Items(page.availableList).isEmpty());
    QCOMPARE(Items(page.exportList), QStringList({"BONUS", "DEPT", "EMP", "SALGRADE"}));

    SelectItems(page.exportList, {"BONUS", "EMP", "SALGRADE"});
    PressDel(window.sheet);
    QCOMPARE(Items(page.exportList), QStringList({"DEPT"}));
    QCOMPARE(Items(page.availableList), QStringList({"BONUS", "EMP", "SALGRADE"}));

    // Nothing selected: nothing moves.
    page.availableList->clearSelection();
    page.exportList->clearSelection();
    PressAdd(window.sheet);
    PressDel(window.sheet);
    QCOMPARE(Items(page.exportList), QStringList({"DEPT"}));
    QCOMPARE(Items(page.availableList), QStringList({"BONUS", "EMP", "SALGRADE"}));
  }

  void leavingThePageAndComingBackKeepsTheChoice() {
    SheetWindow window;
    CTableSelectionPage& page = window.sheet.tablePage;
    PickSchema(window.sheet, "HR");
    SelectItems(page.availableList, {"JOBS"});
    PressAdd(window.sheet);
    // Page 0 is left and activated again, so loading the schemas or tables afresh on activation
    // would lose the choice.
    QVERIFY(window.sheet.SetActivePage(1));
    QVERIFY(window.sheet.SetActivePage(0));
    QCOMPARE(page.schemaName, QString("HR"));
    QCOMPARE(page.schemaCombo->currentText(), QString("HR"));
    QCOMPARE(Items(page.exportList), QStringList({"JOBS"}));
  }

  // The filter narrows the list with each key; Add takes only tables one can see, and a
  // table that comes back, or a new schema's tables, are filtered as well.
  void theFilterNarrowsTheTablesAsOneTypes() {
    SheetWindow window;
    CTableSelectionPage& page = window.sheet.tablePage;
    PickSchema(window.sheet, "SCOTT");
    // All four are selected before filtering. "e" hides BONUS, "eM" leaves EMP whatever the case,
    // and Add then moves EMP alone although the other three had been selected.
    SelectItems(page.availableList, {"BONUS", "DEPT", "EMP", "SALGRADE"});
    QTest::keyClicks(page.filterEdit, "e");
    QCOMPARE(Shown(page.availableList), QStringList({"DEPT", "EMP", "SALGRADE"}));
    QTest::keyClicks(page.filterEdit, "M");
    QCOMPARE(Shown(page.availableList), QStringList({"EMP"}));
    PressAdd(window.sheet);
    QCOMPARE(Items(page.exportList), QStringList({"EMP"}));
    QCOMPARE(Items(page.availableList), QStringList({"BONUS", "DEPT", "SALGRADE"}));
    QVERIFY(Shown(page.availableList).isEmpty());

    // EMP still matches "eM", so it must come back visible, while the three others stay hidden.
    SelectItems(page.exportList, {"EMP"});
    PressDel(window.sheet);
    QCOMPARE(Shown(page.availableList), QStringList({"EMP"}));

    // The filter is set before the schema changes, to show that newly loaded tables are filtered
    // at once; clearing it reveals the long name without another load.
    page.filterEdit->setText("o");
    PickSchema(window.sheet, "HR");
    QCOMPARE(Shown(page.availableList), QStringList({"JOBS", "REGIONS"}));
    page.filterEdit->clear();
    QCOMPARE(Shown(page.availableList), QStringList({"JOBS", "REGIONS", LongTableName()}));
  }

 private:
  DialogTestFixture fixture;
};

// The main made here creates the QApplication, which must exist before the first widget is built.
QTEST_MAIN(TableSelectionPageTest)
#include "table_selection_page_test.moc"
