// The connect dialog against a real local database, with a private profile: logon, failure,
// cancel, the remembered fields, the host list and the field limits.
#include "ui/connect_dialog.h"
#include "db/db.h"
#include "res/dialog_ids.h"
#include "tests/dialogs/dialog_test_support.h"
#include "ui/profile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The dialog with the fields typed in, as the user leaves them before pressing a button.
struct Fields {
  QString user;
  QString password;
  QString host;
};

void Type(CConnectDlg& dialog, const Fields& fields) {
  dialog.Control<QLineEdit>(IDC_USER_NAME)->setText(fields.user);
  dialog.Control<QLineEdit>(IDC_PASSWORD)->setText(fields.password);
  dialog.Control<QComboBox>(IDC_HOST_STRING)->setEditText(fields.host);
}

void Press(CConnectDlg& dialog, int buttonId) {
  QTest::mouseClick(dialog.Control<QPushButton>(buttonId), Qt::LeftButton);
}

QStringList ListItems(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

void StoreServerList(const QStringList& items) {
  WriteProfileInt("ServerList", "Items", static_cast<int>(items.size()));
  for (int i = 0; i < items.size(); ++i) {
    if (!items[i].isNull())
      WriteProfileString("ServerList", QString("Item%1").arg(i + 1), items[i]);
  }
}

}  // namespace

class ConnectDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(fixture.SetUp(DialogTestFixture::Content::ScottAlone), qPrintable(fixture.failure));
  }

  void init() {
    DbLogoff();
    ClearProfile();
    ClearMessages();
  }

  void successfulLogonRemembersUserAndHostButNeverThePassword() {
    CConnectDlg dialog;
    const int result = RunModal(dialog, [&] {
      Type(dialog, {"SCOTT", "tiger", fixture.database.path()});
      Press(dialog, IDOK);
    });
    QCOMPARE(result, 1);  // IDOK
    QVERIFY(DbIsConnected());
    QVERIFY(Messages().empty());
    QCOMPARE(GetProfileString("Connect", "Usr"), QString("SCOTT"));
    QCOMPARE(GetProfileString("Connect", "Srv"), fixture.database.path());
    QCOMPARE(GetProfileInt("ServerList", "Items"), 1);
    QCOMPARE(GetProfileString("ServerList", "Item1"), fixture.database.path());
    QVERIFY(!ProfileText().contains("tiger"));
  }

  void failedLogonShowsTheOracleErrorAndKeepsTheDialogOpen() {
    CConnectDlg dialog;
    bool openAfterFailure = false;
    QString hostAfterFailure;
    const int result = RunModal(dialog, [&] {
      Type(dialog, {"SCOTT", "wrong", fixture.database.path()});
      Press(dialog, IDOK);
      openAfterFailure = dialog.isVisible();
      hostAfterFailure = dialog.Control<QComboBox>(IDC_HOST_STRING)->currentText();
      Press(dialog, IDCANCEL);
    });
    QCOMPARE(result, 0);
    QVERIFY(openAfterFailure);
    QCOMPARE(hostAfterFailure, fixture.database.path());
    QVERIFY(!DbIsConnected());
    QCOMPARE(Messages().size(), size_t{1});
    QVERIFY2(Messages()[0].rfind("ORACLE Error\nORA-01017: invalid username/password; logon denied",
                                 0) == 0,
             Messages()[0].c_str());
    // The host string tried is in the list, the logon's keys are not written.
    QCOMPARE(GetProfileString("ServerList", "Item1"), fixture.database.path());
    QCOMPARE(GetProfileString("Connect", "Usr"), QString());
    QCOMPARE(GetProfileString("Connect", "Srv"), QString());
  }

  void failedAttemptThenSuccessInTheSameDialog() {
    CConnectDlg dialog;
    const int result = RunModal(dialog, [&] {
      Type(dialog, {"SCOTT", "wrong", "no-such-alias"});
      Press(dialog, IDOK);
      Type(dialog, {"SCOTT", "tiger", fixture.database.path()});
      Press(dialog, IDOK);
    });
    QCOMPARE(result, 1);
    QCOMPARE(Messages().size(), size_t{1});
    QVERIFY(Messages()[0].find("ORA-12154") != std::string::npos);
    QCOMPARE(GetProfileInt("ServerList", "Items"), 2);
    QCOMPARE(GetProfileString("Connect", "Srv"), fixture.database.path());
  }

  void cancelEndsWithZeroAndWritesNothing_data() { AddCancelRows(); }
  void cancelEndsWithZeroAndWritesNothing() {
    QFETCH(int, how);
    CConnectDlg dialog;
    const int result = RunModal(dialog, [&] {
      Type(dialog, {"SCOTT", "tiger", fixture.database.path()});
      CancelBy(how, dialog, IDCANCEL);
    });
    QCOMPARE(result, 0);
    QVERIFY(!DbIsConnected());
    QVERIFY(ProfileText().trimmed().isEmpty());
  }

  void emptyHostStringReachesTheDefaultLocalDatabase() {
    qputenv("MORLIN_LOCAL_DB", fixture.database.path().toUtf8());
    CConnectDlg dialog;
    const int result = RunModal(dialog, [&] {
      Type(dialog, {"SCOTT", "tiger", ""});
      Press(dialog, IDOK);
    });
    qunsetenv("MORLIN_LOCAL_DB");
    QCOMPARE(result, 1);
    QVERIFY(DbIsConnected());
    // Stored once, as an empty entry, like any host string.
    QCOMPARE(GetProfileInt("ServerList", "Items"), 1);
    QCOMPARE(GetProfileString("ServerList", "Item1"), QString(""));
  }

  void rememberedUserPutsTheFocusInThePassword_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("focusId");
    QTest::newRow("first start: user name field") << QString() << IDC_USER_NAME;
    QTest::newRow("remembered user: password field") << QString("SCOTT") << IDC_PASSWORD;
  }
  void rememberedUserPutsTheFocusInThePassword() {
    QFETCH(QString, user);
    QFETCH(int, focusId);
    WriteProfileString("Connect", "Usr", user);
    CConnectDlg dialog;
    QWidget* focused = nullptr;
    QString shownUser, shownPassword;
    RunModal(dialog, [&] {
      focused = dialog.focusWidget();
      shownUser = dialog.Control<QLineEdit>(IDC_USER_NAME)->text();
      shownPassword = dialog.Control<QLineEdit>(IDC_PASSWORD)->text();
      Press(dialog, IDCANCEL);
    });
    QCOMPARE(focused, dialog.GetDlgItem(focusId));
    QCOMPARE(shownUser, user);
    QCOMPARE(shownPassword, QString());
  }

  // The list as stored ("Items" 3 with Item2 absent: an empty item), and which host strings
  // an attempt adds: the comparison is exact and case-sensitive.
  void hostListCaseRules_data() {
    QTest::addColumn<QString>("tried");
    QTest::addColumn<int>("itemsAfter");
    QTest::newRow("same text: not added again") << QString("prod") << 3;
    QTest::newRow("other case: a new entry") << QString("PROD") << 4;
    QTest::newRow("empty: matches the absent entry") << QString("") << 3;
    QTest::newRow("new host string: added") << QString("test") << 4;
  }
  void hostListCaseRules() {
    QFETCH(QString, tried);
    QFETCH(int, itemsAfter);
    StoreServerList({"Prod", QString(), "prod"});
    CConnectDlg dialog;
    QStringList shown, after;
    RunModal(dialog, [&] {
      shown = ListItems(dialog.hostCombo);
      // A host string that names nothing: the logon fails and the dialog stays.
      Type(dialog, {"SCOTT", "tiger", tried});
      Press(dialog, IDOK);
      after = ListItems(dialog.hostCombo);
      Press(dialog, IDCANCEL);
    });
    QCOMPARE(shown, QStringList({"", "Prod", "prod"}));
    QCOMPARE(GetProfileInt("ServerList", "Items"), itemsAfter);
    QCOMPARE(after.size(), itemsAfter);
    if (itemsAfter == 4) QCOMPARE(GetProfileString("ServerList", "Item4"), tried);
  }

  void rememberedHostStringIsShownAsStored() {
    StoreServerList({"/data/DB", "/data/db", "/data/db2"});
    WriteProfileString("Connect", "Srv", "/data/db");
    CConnectDlg dialog;
    QString shown;
    RunModal(dialog, [&] {
      shown = dialog.hostCombo->currentText();
      Press(dialog, IDCANCEL);
    });
    QCOMPARE(shown, QString("/data/db"));
  }

  void fieldLongerThanThirtyCharactersIsRefused_data() {
    QTest::addColumn<int>("fieldId");
    QTest::newRow("user name") << IDC_USER_NAME;
    QTest::newRow("host string") << IDC_HOST_STRING;
  }
  void fieldLongerThanThirtyCharactersIsRefused() {
    QFETCH(int, fieldId);
    const QString tooLong(31, 'x');
    CConnectDlg dialog;
    QWidget* focused = nullptr;
    bool open = false;
    int userLimit = 0;
    RunModal(dialog, [&] {
      userLimit = dialog.Control<QLineEdit>(IDC_USER_NAME)->maxLength();
      Type(dialog, {"SCOTT", "tiger", fixture.database.path()});
      if (fieldId == IDC_USER_NAME) {
        // Typed past the limit the edit would refuse; pasted text arrives the same way.
        dialog.Control<QLineEdit>(IDC_USER_NAME)->setMaxLength(100);
        dialog.Control<QLineEdit>(IDC_USER_NAME)->setText(tooLong);
      } else {
        dialog.hostCombo->setEditText(tooLong);
      }
      Press(dialog, IDOK);
      focused = dialog.focusWidget();
      open = dialog.isVisible();
      Press(dialog, IDCANCEL);
    });
    QCOMPARE(userLimit, 30);
    QVERIFY(open);
    QVERIFY(!DbIsConnected());
    QCOMPARE(Messages(), std::vector<std::string>{"Please enter no more than 30 characters."});
    QVERIFY(focused == dialog.GetDlgItem(fieldId) ||
            (focused && focused->parentWidget() == dialog.GetDlgItem(fieldId)));
    QVERIFY(ProfileText().trimmed().isEmpty());
  }

 private:
  DialogTestFixture fixture;
};

QTEST_MAIN(ConnectDialogTest)
#include "connect_dialog_test.moc"
