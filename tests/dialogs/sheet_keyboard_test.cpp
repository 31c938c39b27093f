// The export sheet by keyboard alone: every control of the three pages is reached by Tab and
// by its mnemonic, on the page that shows it.
#include "db/db.h"
#include "res/dialog_ids.h"
#include "res/frame_resources.h"
#include "tests/dialogs/dialog_test_support.h"
#include "tests/dialogs/local_database.h"
#include "ui/export_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <set>

namespace {

// The letter after the "&" of text, in upper case; none when it has none.
QChar Mnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return text[i + 1].toUpper();
    ++i;
  }
  return {};
}

}  // namespace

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

  // The menu bar takes its Alt keys first: a page's control with the same one is unreachable
  // (Alt+F opened the File menu instead of the folder field).
  void noPageMnemonicIsAMenus() {
    QSet<QChar> menus;
    for (const MenuResource& menu : MainMenu()) menus << Mnemonic(QString::fromUtf8(menu.title));
    SheetWindow window;
    for (int page = 0; page < 3; ++page) {
      QVERIFY(window.sheet.SetActivePage(page));
      CPropertyPage* shown = window.sheet.GetPage(page);
      QStringList texts;
      for (const QLabel* label : shown->findChildren<QLabel*>()) texts << label->text();
      for (const QAbstractButton* button : shown->findChildren<QAbstractButton*>())
        texts << button->text();
      for (const QString& text : texts) {
        const QChar key = Mnemonic(text);
        QVERIFY2(key.isNull() || !menus.contains(key), qPrintable(text));
      }
    }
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
        << 1 << "QVRTCSPDOBLNIM"
        << QList<int>{IDC_SQL_METHOD,      IDC_CSV_METHOD,       IDC_STRING_DELIMITER,
                      IDC_TAB_DELIMITER,   IDC_COMMA_DELIMITER,  IDC_SEMICOLON_DELIMITER,
                      IDC_SPACE_DELIMITER, IDC_DATE_FORMAT,      IDC_OUTPUT_FOLDER,
                      IDC_BROWSE_FOLDER,   IDC_CSV_DIALECT,      IDC_NULL_TEXT,
                      IDC_COMPRESSION,     IDC_FILE_NAME_PATTERN};
    QTest::newRow("SQL Options") << 2 << "DMWOTIC"
                                 << QList<int>{IDC_DELETE_FIRST, IDC_ADD_COMMIT,
                                               IDC_WHERE_CLAUSE, IDC_ORDER_BY_CLAUSE,
                                               IDC_SQL_TARGET,   IDC_ROWS_PER_INSERT,
                                               IDC_COMMIT_EVERY};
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
