// The application shell on real widgets (offscreen platform) against a real local database
// in a temporary folder: start-up and exit order, the main window's bars and commands, the
// About box. The profile lives in a temporary config folder.
#include "app/about_dlg.h"
#include "app/main_frame.h"
#include "app/morlin_app.h"
#include "app/morlin_view.h"
#include "db/db.h"
#include "oci/drivers.h"
#include "oci/local/catalog.h"
#include "res/dialog_ids.h"
#include "res/dialog_template.h"
#include "res/resource_ids.h"
#include "ui/connect_dialog.h"
#include "ui/dialog.h"
#include "ui/export_sheet.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs action on the modal window once one is up.
void WhenModal(std::function<void(QWidget*)> action) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    action(modal);
  });
  poll->start(10);
}

bool AnyMainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<CMainFrame*>(widget)) return true;
  }
  return false;
}

// The menu item of a command, searched through the whole menu bar.
QAction* MenuItem(CMainFrame* frame, QAction* action) {
  for (QAction* menu : frame->menuBar()->actions()) {
    if (menu->menu() && menu->menu()->actions().contains(action)) return action;
  }
  return nullptr;
}

}  // namespace

class ShellTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    oci::RegisterBuiltinDrivers();
    database = (dataHome.path() + "/db").toStdString();
    QCOMPARE(oci::local::CreateDatabase(database).code, 0);
    QCOMPARE(oci::local::AddUser(database, "SHOP", "shop-pw").code, 0);
  }

  void init() {
    messages.clear();
    DbSetMessageFunction([this](const std::string& text) { messages.push_back(text); });
  }

  void cleanup() {
    app.reset();
    DbLogoff();
    DbSetMessageFunction(nullptr);
  }

  // ---- start-up and exit ----

  void cancelledLogonEndsWithoutMainWindowOrLogoff_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
  }
  void cancelledLogonEndsWithoutMainWindowOrLogoff() {
    QFETCH(QString, how);
    CMorlinApp morlin;  // with the real connect dialog
    int logoffs = 0;
    morlin.logoff = [&logoffs] { ++logoffs; };
    bool dialogSeen = false;
    bool mainWindowDuringLogon = true;
    WhenModal([&](QWidget* modal) {
      dialogSeen = qobject_cast<CConnectDlg*>(modal) != nullptr;
      mainWindowDuringLogon = AnyMainWindow();
      if (how == "cancel") static_cast<CDialog*>(modal)->Control<QPushButton>(IDCANCEL)->click();
      if (how == "escape") QTest::keyClick(modal, Qt::Key_Escape);
      if (how == "close") modal->close();
    });
    // Run returns at once: a cancelled logon never enters the message loop.
    QCOMPARE(morlin.Run(), 0);
    QVERIFY(dialogSeen);
    QVERIFY(!mainWindowDuringLogon);
    QVERIFY(!morlin.MainWindow());
    QVERIFY(!AnyMainWindow());
    QCOMPARE(logoffs, 0);
    QVERIFY(messages.empty());
  }

  void logonComesBeforeTheMainWindow() {
    app = std::make_unique<CMorlinApp>();
    bool mainWindowDuringLogon = true;
    app->connectStep = [&] {
      mainWindowDuringLogon = AnyMainWindow();
      return LogOn();
    };
    QVERIFY(app->InitInstance());
    QVERIFY(!mainWindowDuringLogon);
    QVERIFY(app->MainWindow()->isVisible());
  }

  void exitLogsOff() {
    CMorlinApp morlin;
    morlin.connectStep = [this] { return LogOn(); };
    int logoffs = 0;
    morlin.logoff = [&logoffs] {
      ++logoffs;
      DbLogoff();
    };
    QTimer::singleShot(0, [&morlin] {
      QVERIFY(morlin.MainWindow());
      // File, Exit.
      morlin.Commands().Action(ID_APP_EXIT)->trigger();
    });
    QCOMPARE(morlin.Run(), 0);
    QCOMPARE(logoffs, 1);
    QVERIFY(!DbIsConnected());
  }

  void exitAfterADroppedConnectionStillLogsOff() {
    CMorlinApp morlin;
    morlin.connectStep = [this] { return LogOn(); };
    int logoffs = 0;
    morlin.logoff = [&logoffs] {
      ++logoffs;
      DbLogoff();
    };
    QTimer::singleShot(0, [&morlin] {
      DbDropConnection();  // what a failed Oracle call does
      morlin.MainWindow()->close();
    });
    morlin.Run();
    QCOMPARE(logoffs, 1);
  }

  // ---- the main window ----

  void mainWindowHasItsTitleBarsAndSheet() {
    StartApp();
    CMainFrame* frame = app->MainWindow();
    QCOMPARE(frame->windowTitle(), QString("Morlin"));
    QStringList menus;
    for (QAction* menu : frame->menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, QStringList({"&File", "&Edit", "&Help"}));

    // Four panes: the message pane, idle at "Ready", and the three lock keys.
    QList<QLabel*> panes = frame->statusBar->findChildren<QLabel*>();
    QCOMPARE(panes.size(), 4);
    QCOMPARE(panes.front()->text(), QString("Ready"));

    // Five buttons and a separator, with their tips.
    QList<QAction*> buttons = frame->toolBar->actions();
    QCOMPARE(buttons.size(), 6);
    QVERIFY(buttons[4]->isSeparator());
    QCOMPARE(buttons[0]->toolTip(), QString("Start Exporting"));
    QCOMPARE(buttons[0]->statusTip(), QString("Start exporting"));
    QCOMPARE(buttons[5]->toolTip(), QString("About"));

    // The sheet lies over the whole view, which opens large enough for the pages, and keeps
    // that size when the window grows.
    CMorlinView* view = frame->View();
    QVERIFY(view->exportSheet);
    QCOMPARE(view->exportSheet->geometry(), QRect(QPoint(0, 0), view->size()));
    QVERIFY(view->exportSheet->isVisible());
    for (int index = 0; index < view->exportSheet->GetPageCount(); ++index) {
      CPropertyPage* page = view->exportSheet->GetPage(index);
      const QSize room = view->exportSheet->Tabs()->currentWidget()->size();
      QVERIFY2(
          room.width() >= page->sizeHint().width() && room.height() >= page->sizeHint().height(),
          qPrintable(page->Caption()));
    }
    QSize sheetSize = view->exportSheet->size();
    frame->resize(frame->width() + 200, frame->height() + 100);
    QTest::qWait(20);
    QCOMPARE(view->exportSheet->size(), sheetSize);
    QCOMPARE(frame->windowTitle(), QString("Morlin"));
    QVERIFY(messages.empty());
  }

  void commandsWithoutHandlerAreDisabledInMenuAndToolbar_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("onToolbar");
    QTest::newRow("Start exporting") << ID_START_EXPORTING << true << true;
    QTest::newRow("Exit") << ID_APP_EXIT << true << false;
    QTest::newRow("Undo") << ID_EDIT_UNDO << false << false;
    QTest::newRow("Cut") << ID_EDIT_CUT << false << true;
    QTest::newRow("Copy") << ID_EDIT_COPY << false << true;
    QTest::newRow("Paste") << ID_EDIT_PASTE << false << true;
    QTest::newRow("About") << ID_APP_ABOUT << true << true;
  }
  void commandsWithoutHandlerAreDisabledInMenuAndToolbar() {
    QFETCH(int, command);
    QFETCH(bool, enabled);
    QFETCH(bool, onToolbar);
    StartApp();
    CMainFrame* frame = app->MainWindow();
    QAction* action = app->Commands().Action(command);
    QAction* item = MenuItem(frame, action);
    QVERIFY(item);
    QCOMPARE(item->isEnabled(), enabled);
    QWidget* button = frame->toolBar->widgetForAction(action);
    QCOMPARE(button != nullptr, onToolbar);
    if (button) QCOMPARE(button->isEnabled(), enabled);
  }

  void ctrlSStartsExporting() {
    StartApp();
    CMainFrame* frame = app->MainWindow();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    int progressTemplate = 0;
    WhenModal([&progressTemplate](QWidget* modal) {
      if (auto* dialog = qobject_cast<CDialog*>(modal)) progressTemplate = dialog->TemplateId();
      // An empty table list: the dialog ends itself at its first tick.
    });
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(progressTemplate, IDD_EXPORT_PROGRESS);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // The run's summary stays over the main window, and its line in the status bar.
    auto* summary = frame->findChild<QMessageBox*>("runSummary");
    QVERIFY(summary && summary->isVisible());
    QCOMPARE(summary->text(), frame->MessageText());
    QVERIFY2(frame->MessageText().startsWith("Export done: 0 tables written, 0 rows, 0 bytes in "),
             qPrintable(frame->MessageText()));
    // A line longer than the window (a deep folder) is cut, and leaves the window's size.
    const QSize size = frame->size();
    emit frame->View()->RunEnded(QString(400, 'x'));
    QTest::qWait(20);
    QCOMPARE(frame->size(), size);
    QCOMPARE(frame->MessageText(), QString(400, 'x'));
  }

  void afterTheLogonTheFocusIsInTheSchemaBox() {
    StartApp();
    CMainFrame* frame = app->MainWindow();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    QTRY_COMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(frame->View()->exportSheet->tablePage.schemaCombo));
  }

  void theWindowOpensWhereItWasLeft() {
    StartApp();
    CMainFrame* frame = app->MainWindow();
    const QRect placed(QPoint(40, 30), frame->size() + QSize(120, 80));
    frame->setGeometry(placed);
    QTRY_COMPARE(frame->geometry(), placed);
    frame->close();
    app.reset();
    StartApp();
    QCOMPARE(app->MainWindow()->geometry(), placed);
  }

  void aboutBoxOpensAndCloses_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("how");
    for (const char* from : {"menu", "toolbar"}) {
      for (const char* how : {"OK button", "Enter", "Escape", "close box"}) {
        QTest::addRow("%s, %s", from, how) << from << how;
      }
    }
  }
  void aboutBoxOpensAndCloses() {
    QFETCH(QString, from);
    QFETCH(QString, how);
    StartApp();
    CMainFrame* frame = app->MainWindow();
    QAction* about = app->Commands().Action(ID_APP_ABOUT);
    QString caption;
    WhenModal([&](QWidget* modal) {
      QVERIFY(qobject_cast<CAboutDlg*>(modal));
      caption = modal->windowTitle();
      if (how == "OK button") static_cast<CDialog*>(modal)->Control<QPushButton>(IDOK)->click();
      if (how == "Enter") QTest::keyClick(modal, Qt::Key_Return);
      if (how == "Escape") QTest::keyClick(modal, Qt::Key_Escape);
      if (how == "close box") modal->close();
    });
    if (from == "menu") {
      MenuItem(frame, about)->trigger();
    } else {
      QTest::mouseClick(frame->toolBar->widgetForAction(about), Qt::LeftButton);
    }
    QCOMPARE(caption, QString("About Morlin"));
    QVERIFY(!QApplication::activeModalWidget());
  }

 public:
  QTemporaryDir configHome;
  QTemporaryDir dataHome;

 private:
  int LogOn() { return DbLogon("SHOP", "shop-pw", database.c_str()) ? IDOK : 0; }

  void StartApp() {
    app = std::make_unique<CMorlinApp>();
    app->connectStep = [this] { return LogOn(); };
    QVERIFY(app->InitInstance());
  }

  std::string database;
  std::unique_ptr<CMorlinApp> app;
  std::vector<std::string> messages;
};

int main(int argc, char* argv[]) {
  ShellTest test;
  qputenv("XDG_CONFIG_HOME", test.configHome.path().toLocal8Bit());
  qputenv("MORLIN_TEST_WEAK_PASSWORD_HASH", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return QTest::qExec(&test, argc, argv);
}

#include "shell_test.moc"
