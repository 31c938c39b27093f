// The export sheet by keyboard alone: every control of the three pages is reached by Tab and
// by its mnemonic, on the page that shows it.
#include "db/db.h"
#include "res/dialog_ids.h"
#include "tests/dialogs/dialog_test_support.h"
#include "tests/dialogs/local_database.h"
#include "ui/export_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <set>

class SheetKeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(environment.isValid());
    UsePrivateEnvironment(environment);
    QVERIFY2(database.ok(), qPrintable(database.lastError));
    QVERIFY2(MakeSampleSchemas(database), qPrintable(database.lastError));
  }

  void init() {
    ClearMessages();
    QVERIFY(DbLogon("SCOTT", "scott", database.path().toUtf8().constData()));
  }

  void cleanup() {
    QVERIFY(Messages().empty());
    DbLogoff();
  }

  void everyControlHasTabAndMnemonic_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("keys");  // the mnemonic of each control, in Tab order
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("Export Dialog")
        << 0 << "SLTWAD" << QList<int>{IDC_SCHEMA,      IDC_TABLE_FILTER, IDC_AVAILABLE_LIST,
                                       IDC_EXPORT_LIST, IDC_ADD,          IDC_DEL};
    // Radio buttons: the Tab enters a group once, its mnemonics reach each button.
    QTest::newRow("General Options")
        << 1 << "QVHTCSPDFB"
        << QList<int>{IDC_SQL_METHOD,      IDC_CSV_METHOD,      IDC_STRING_DELIMITER,
                      IDC_TAB_DELIMITER,   IDC_COMMA_DELIMITER, IDC_SEMICOLON_DELIMITER,
                      IDC_SPACE_DELIMITER, IDC_DATE_FORMAT,     IDC_OUTPUT_FOLDER,
                      IDC_BROWSE_FOLDER};
    QTest::newRow("SQL Options") << 2 << "DMWO"
                                 << QList<int>{IDC_DELETE_FIRST, IDC_ADD_COMMIT, IDC_WHERE_CLAUSE,
                                               IDC_ORDER_BY_CLAUSE};
  }
  void everyControlHasTabAndMnemonic() {
    QFETCH(int, page);
    QFETCH(QString, keys);
    QFETCH(QList<int>, ids);
    SheetWindow window;
    // The CSV method enables every control of the General Options page, the SQL method
    // those of the SQL Options page.
    window.sheet.optionsPage.methodChoice = page == 1 ? 1 : 0;
    window.view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.view));
    QVERIFY(window.sheet.SetActivePage(page));
    CPropertyPage* shown = window.sheet.GetPage(page);
    if (page == 1) window.sheet.optionsPage.EnableCsvControls(true);

    // A button's mnemonic presses it, another control's moves the focus there.
    window.sheet.optionsPage.chooseFolder = [](QWidget*, const QString&) { return QString(); };
    for (int i = 0; i < ids.size(); ++i) {
      QWidget* control = shown->GetDlgItem(ids[i]);
      QVERIFY(control);
      auto* button = qobject_cast<QAbstractButton*>(control);
      QSignalSpy pressed(button ? button : control,
                         button ? SIGNAL(clicked()) : SIGNAL(destroyed()));
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown,
                      keys[i].toLatin1(), Qt::AltModifier);
      QTRY_VERIFY2(QApplication::focusWidget() == control || pressed.count() == 1,
                   qPrintable(QString("Alt+%1 for %2").arg(keys[i]).arg(ids[i])));
    }

    // From the first control, Tab comes round to every one of them (by way of the tabs).
    std::set<QWidget*> reached;
    QWidget* first = shown->Controls().FirstTabStop();
    first->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 3 * ids.size(); ++step) {
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused);
      reached.insert(focused);
      QTest::keyClick(focused, Qt::Key_Tab);
    }
    // A radio group is one Tab stop, at its checked button.
    for (int id : ids) {
      QWidget* control = shown->GetDlgItem(id);
      if (auto* radio = qobject_cast<QRadioButton*>(control))
        control = radio->group()->checkedButton();
      QVERIFY2(reached.count(control), qPrintable(QString::number(id)));
    }
  }

 private:
  QTemporaryDir environment;
  LocalDatabase database;
};

QTEST_MAIN(SheetKeyboardTest)
#include "sheet_keyboard_test.moc"
