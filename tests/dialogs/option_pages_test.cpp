// The two option pages in the export sheet: defaults, the method buttons' resets, the field
// delimiter choice, and which controls each page enables.
#include "db/db.h"
#include "res/dialog_ids.h"
#include "tests/dialogs/dialog_test_support.h"
#include "ui/export_sheet.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

namespace {

constexpr int kCsvControls[] = {IDC_STRING_DELIMITER, IDC_TAB_DELIMITER, IDC_COMMA_DELIMITER,
                                IDC_SEMICOLON_DELIMITER, IDC_SPACE_DELIMITER};

QString TextOf(const CPropertyPage& page, int id) { return page.Control<QLineEdit>(id)->text(); }
bool Checked(const CPropertyPage& page, int id) {
  return page.Control<QAbstractButton>(id)->isChecked();
}
bool Enabled(const CPropertyPage& page, int id) { return page.GetDlgItem(id)->isEnabled(); }
void Click(const CPropertyPage& page, int id) {
  QTest::mouseClick(page.Control<QAbstractButton>(id), Qt::LeftButton);
}

// Shows "General Options" (index 1) or "SQL Options" (index 2).
void ShowPage(CExportSheet& sheet, int index) { QVERIFY(sheet.SetActivePage(index)); }

// Chooses tableCount of SCOTT's tables on the first page.
void ChooseTables(CExportSheet& sheet, int tableCount) {
  PickSchema(sheet, "SCOTT");
  const QStringList tables = QStringList({"BONUS", "DEPT", "EMP"}).mid(0, tableCount);
  SelectItems(sheet.tablePage.availableList, tables);
  PressAdd(sheet);
}

}  // namespace

class OptionPagesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(fixture.SetUp(DialogTestFixture::Content::SampleSchemas), qPrintable(fixture.failure));
  }

  void init() {
    ClearMessages();
    QVERIFY(fixture.LogOnAsScott());
  }

  void cleanup() {
    QVERIFY(Messages().empty());
    DbLogoff();
  }

  void generalOptionsStartWithTheSqlDefaults() {
    SheetWindow window;
    ShowPage(window.sheet, 1);
    const COptionsPage& page = window.sheet.optionsPage;
    QVERIFY(Checked(page, IDC_SQL_METHOD));
    QVERIFY(!Checked(page, IDC_CSV_METHOD));
    QVERIFY(Checked(page, IDC_COMMA_DELIMITER));
    QCOMPARE(TextOf(page, IDC_STRING_DELIMITER), QString("'"));
    QCOMPARE(TextOf(page, IDC_DATE_FORMAT), QString("J;SSSSS"));
    for (int id : kCsvControls) QVERIFY2(!Enabled(page, id), qPrintable(QString::number(id)));
    QVERIFY(Enabled(page, IDC_DATE_FORMAT));
  }

  // Each click on a method button puts back the method's values, over what the user typed
  // and chose, also when that method is already chosen.
  void methodButtonsResetTheirValues_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("stringDelimiter");
    QTest::addColumn<bool>("csvEnabled");
    QTest::newRow("CSV") << IDC_CSV_METHOD << "YYYYMMDD"
                         << "\"" << true;
    QTest::newRow("SQL") << IDC_SQL_METHOD << "J;SSSSS"
                         << "'" << false;
  }
  void methodButtonsResetTheirValues() {
    QFETCH(int, button);
    QFETCH(QString, dateFormat);
    QFETCH(QString, stringDelimiter);
    QFETCH(bool, csvEnabled);
    SheetWindow window;
    ShowPage(window.sheet, 1);
    COptionsPage& page = window.sheet.optionsPage;
    for (int round = 0; round < 2; ++round) {
      Click(page, button);
      QCOMPARE(TextOf(page, IDC_DATE_FORMAT), dateFormat);
      QCOMPARE(TextOf(page, IDC_STRING_DELIMITER), stringDelimiter);
      QVERIFY(Checked(page, IDC_COMMA_DELIMITER));
      QVERIFY(Checked(page, button));
      for (int id : kCsvControls) QCOMPARE(Enabled(page, id), csvEnabled);
      QVERIFY(Enabled(page, IDC_DATE_FORMAT));
      // What the user changes is lost at the next click.
      page.Control<QLineEdit>(IDC_DATE_FORMAT)->setText("DD.MM.YYYY");
      page.Control<QLineEdit>(IDC_STRING_DELIMITER)->setText("|");
      page.Control<QRadioButton>(IDC_TAB_DELIMITER)->setChecked(true);
    }
  }

  void fieldDelimiterButtons_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("delimiter");
    QTest::newRow("&Tab") << IDC_TAB_DELIMITER << "\t";
    QTest::newRow("&Colon gives a comma") << IDC_COMMA_DELIMITER << ",";
    QTest::newRow("&Semicolon") << IDC_SEMICOLON_DELIMITER << ";";
    QTest::newRow("S&pace") << IDC_SPACE_DELIMITER << " ";
  }
  void fieldDelimiterButtons() {
    QFETCH(int, button);
    QFETCH(QString, delimiter);
    SheetWindow window;
    ShowPage(window.sheet, 1);
    Click(window.sheet.optionsPage, IDC_CSV_METHOD);
    Click(window.sheet.optionsPage, button);
    window.sheet.GatherOptions();
    QCOMPARE(window.sheet.optionsPage.fieldDelimiter, delimiter);
  }

  void neverShownPagesGiveTheirDefaults() {
    SheetWindow window;
    window.sheet.GatherOptions();
    QCOMPARE(window.sheet.optionsPage.methodChoice, 0);
    QCOMPARE(window.sheet.optionsPage.fieldDelimiter, QString(","));
    QCOMPARE(window.sheet.optionsPage.dateFormat, QString("J;SSSSS"));
    QCOMPARE(window.sheet.optionsPage.stringDelimiter, QString("'"));
    QCOMPARE(window.sheet.sqlPage.deleteFirst, 0);
    QCOMPARE(window.sheet.sqlPage.addCommit, 0);
    QCOMPARE(window.sheet.sqlPage.whereClause, QString());
    QCOMPARE(window.sheet.sqlPage.orderByClause, QString());
  }

  // Where and order-by are open with no table or one table; delete and commit with the SQL
  // method, which holds also when "General Options" was never shown.
  void sqlOptionsEnabling_data() {
    QTest::addColumn<int>("tables");
    QTest::addColumn<bool>("csv");
    QTest::addColumn<bool>("clausesEnabled");
    QTest::addColumn<bool>("statementsEnabled");
    QTest::newRow("no table, SQL never shown") << 0 << false << true << true;
    QTest::newRow("one table, SQL never shown") << 1 << false << true << true;
    QTest::newRow("two tables, SQL never shown") << 2 << false << false << true;
    QTest::newRow("one table, CSV") << 1 << true << true << false;
    QTest::newRow("three tables, CSV") << 3 << true << false << false;
  }
  void sqlOptionsEnabling() {
    QFETCH(int, tables);
    QFETCH(bool, csv);
    QFETCH(bool, clausesEnabled);
    QFETCH(bool, statementsEnabled);
    SheetWindow window;
    ChooseTables(window.sheet, tables);
    if (csv) {
      ShowPage(window.sheet, 1);
      Click(window.sheet.optionsPage, IDC_CSV_METHOD);
    }
    ShowPage(window.sheet, 2);
    const CSqlOptPage& page = window.sheet.sqlPage;
    QCOMPARE(Enabled(page, IDC_WHERE_CLAUSE), clausesEnabled);
    QCOMPARE(Enabled(page, IDC_ORDER_BY_CLAUSE), clausesEnabled);
    QCOMPARE(Enabled(page, IDC_DELETE_FIRST), statementsEnabled);
    QCOMPARE(Enabled(page, IDC_ADD_COMMIT), statementsEnabled);
  }

  void lockedControlsKeepTheirValues() {
    SheetWindow window;
    ChooseTables(window.sheet, 1);
    ShowPage(window.sheet, 2);
    CSqlOptPage& page = window.sheet.sqlPage;
    page.Control<QLineEdit>(IDC_WHERE_CLAUSE)->setText("DEPTNO > 10");
    page.Control<QLineEdit>(IDC_ORDER_BY_CLAUSE)->setText("DEPTNO DESC");
    Click(page, IDC_DELETE_FIRST);
    Click(page, IDC_ADD_COMMIT);

    ShowPage(window.sheet, 0);
    SelectItems(window.sheet.tablePage.availableList, {"EMP"});
    PressAdd(window.sheet);
    ShowPage(window.sheet, 1);
    Click(window.sheet.optionsPage, IDC_CSV_METHOD);
    ShowPage(window.sheet, 2);

    QVERIFY(!Enabled(page, IDC_WHERE_CLAUSE));
    QVERIFY(!Enabled(page, IDC_DELETE_FIRST));
    QCOMPARE(TextOf(page, IDC_WHERE_CLAUSE), QString("DEPTNO > 10"));
    QCOMPARE(TextOf(page, IDC_ORDER_BY_CLAUSE), QString("DEPTNO DESC"));
    QVERIFY(Checked(page, IDC_DELETE_FIRST));
    QVERIFY(Checked(page, IDC_ADD_COMMIT));
    window.sheet.GatherOptions();
    QCOMPARE(page.whereClause, QString("DEPTNO > 10"));
    QCOMPARE(page.orderByClause, QString("DEPTNO DESC"));
    QCOMPARE(page.deleteFirst, 1);
    QCOMPARE(page.addCommit, 1);
  }

 private:
  DialogTestFixture fixture;
};

QTEST_MAIN(OptionPagesTest)
#include "option_pages_test.moc"
