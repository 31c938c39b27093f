// The framework services on real widgets (offscreen platform): template builder, data
// exchange, profile, wait cursor, message box, modal dialogs and their timers, property
// sheets. The profile lives in a temporary config folder.
#include "db/db.h"
#include "res/dialog_ids.h"
#include "res/dialog_template.h"
#include "ui/command_actions.h"
#include "ui/data_exchange.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/list_controls.h"
#include "ui/message_box.h"
#include "ui/profile.h"
#include "ui/property_page.h"
#include "ui/property_sheet.h"
#include "ui/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs action on the dialog once it is the active modal window.
void WhenModal(std::function<void(QWidget*)> action) {
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    QVERIFY(modal);
    action(modal);
  });
}

// A widget that hosts one template's controls, shown so that focus can be observed.
struct Host {
  explicit Host(int templateId) {
    const DialogTemplate* dialogTemplate = FindDialogTemplate(templateId);
    Q_ASSERT(dialogTemplate);
    widget.resize(controls.Build(*dialogTemplate, &widget));
    widget.show();
    widget.activateWindow();
  }
  QWidget widget;
  DialogBuilder controls;
};

// A dialog on the About box's template that records what the framework calls.
class RecordingDialog : public CDialog {
 public:
  explicit RecordingDialog(int dialogTemplate = 100) : CDialog(dialogTemplate) {}
  std::vector<std::string> calls;
  std::vector<int> ticks;
  bool keepOpenOnCancel = false;
  bool initResult = true;
  std::function<void()> onInit;

  using CDialog::OnCancel;
  using CDialog::OnOK;

 protected:
  bool OnInitDialog() override {
    calls.push_back("init");
    CDialog::OnInitDialog();
    if (onInit) onInit();
    return initResult;
  }
  void OnOK() override {
    calls.push_back("ok");
    CDialog::OnOK();
  }
  void OnCancel() override {
    calls.push_back("cancel");
    if (!keepOpenOnCancel) CDialog::OnCancel();
  }
  void OnTimer(int timerId) override { ticks.push_back(timerId); }
};

// A page that records its notifications and exchanges one text.
class RecordingPage : public CPropertyPage {
 public:
  RecordingPage(int pageTemplate, int exchangedText, std::vector<std::string>& sharedLog,
                std::string pageName)
      : CPropertyPage(pageTemplate),
        textId(exchangedText),
        log(sharedLog),
        name(std::move(pageName)) {}
  QString text;
  bool refuseToLeave = false;

  bool OnInitDialog() override {
    log.push_back(name + " init");
    return CPropertyPage::OnInitDialog();
  }
  bool OnSetActive() override {
    log.push_back(name + " set");
    return CPropertyPage::OnSetActive();
  }
  bool OnKillActive() override {
    log.push_back(name + " kill");
    return !refuseToLeave && CPropertyPage::OnKillActive();
  }

 protected:
  void DoDataExchange(DataExchange& dx) override { dx.Text(textId, text); }

 private:
  int textId;
  std::vector<std::string>& log;
  std::string name;
};

// Pages held by value, as the export sheet holds its own.
class TwoPageSheet : public CPropertySheet {
 public:
  explicit TwoPageSheet(QWidget* parent)
      : CPropertySheet("Sheet", parent),
        options(IDD_OPTIONS, IDC_DATE_FORMAT, log, "options"),
        sql(IDD_SQL_OPTIONS, IDC_WHERE_CLAUSE, log, "sql") {
    AddPage(&options);
    AddPage(&sql);
  }
  std::vector<std::string> log;
  RecordingPage options;
  RecordingPage sql;
};

}  // namespace

class FrameworkTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    messages.clear();
    DbSetMessageFunction([this](const std::string& text) { messages.push_back(text); });
  }
  void cleanup() { DbSetMessageFunction(nullptr); }

  // ---- builder ----

  void builderPlacesControlsInDialogUnitsOfTheFont_data() {
    QTest::addColumn<int>("pointSize");
    QTest::newRow("8 points") << 8;
    QTest::newRow("14 points") << 14;
  }
  void builderPlacesControlsInDialogUnitsOfTheFont() {
    QFETCH(int, pointSize);
    const DialogTemplate& options = *FindDialogTemplate(IDD_OPTIONS);
    QWidget host;
    DialogBuilder controls;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    QSize size = controls.Build(options, &host, font);
    DialogUnits units = DialogUnits::OfFont(font);
    QCOMPARE(size, QSize(units.ToPixelsX(options.cx), units.ToPixelsY(options.cy)));
    for (const ControlTemplate& control : options.controls) {
      if (control.id == IDC_STATIC) continue;
      QWidget* widget = controls.Control(control.id);
      QVERIFY2(widget, qPrintable(QString::number(control.id)));
      QCOMPARE(widget->pos(), QPoint(units.ToPixelsX(control.x), units.ToPixelsY(control.y)));
      QCOMPARE(widget->width(), units.ToPixelsX(control.cx));
    }
    QCOMPARE(controls.Control(4711), nullptr);
  }

  void builderKeepsProportionsWithAnyFont() {
    const DialogTemplate& options = *FindDialogTemplate(IDD_OPTIONS);
    QWidget smallHost, largeHost;
    DialogBuilder small, large;
    QFont smallFont(QStringLiteral("DejaVu Sans"), 8), largeFont(QStringLiteral("DejaVu Sans"), 16);
    QSize smallSize = small.Build(options, &smallHost, smallFont);
    QSize largeSize = large.Build(options, &largeHost, largeFont);
    QVERIFY(largeSize.width() > smallSize.width() * 3 / 2);
    for (int id : {IDC_SQL_METHOD, IDC_CSV_METHOD, IDC_STRING_DELIMITER, IDC_SPACE_DELIMITER,
                   IDC_DATE_FORMAT}) {
      QWidget* a = small.Control(id);
      QWidget* b = large.Control(id);
      // Same place relative to the dialog, to within the rounding of one pixel.
      QVERIFY(qAbs(double(a->x()) / smallSize.width() - double(b->x()) / largeSize.width()) <
              2.0 / smallSize.width());
      QVERIFY(qAbs(double(a->y()) / smallSize.height() - double(b->y()) / largeSize.height()) <
              2.0 / smallSize.height());
    }
  }

  void missingFaceGivesTheDesktopsFontInProportion() {
    const DialogTemplate& connect = *FindDialogTemplate(IDD_CONNECT);
    if (QFontInfo(QFont(connect.fontName)).family() == connect.fontName) {
      QSKIP("this system has the original face");
    }
    QFont font = DialogFont(connect);
    QCOMPARE(font.family(), QApplication::font().family());
    QCOMPARE(font.pointSizeF(), QApplication::font().pointSizeF());
    DialogTemplate larger = connect;
    larger.pointSize = 12;
    QCOMPARE(DialogFont(larger).pointSizeF(), QApplication::font().pointSizeF() * 1.5);
  }

  void builderMakesTheKindsTheStylesSay() {
    Host connect(IDD_CONNECT);
    auto* password = connect.controls.Control<QLineEdit>(IDC_PASSWORD);
    QVERIFY(password);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    auto* host = connect.controls.Control<QComboBox>(IDC_HOST_STRING);
    QVERIFY(host && host->isEditable());
    QVERIFY(connect.controls.Control<QPushButton>(IDOK)->isDefault());
    QVERIFY(!connect.controls.Control<QPushButton>(IDCANCEL)->isDefault());

    Host tables(IDD_TABLE_SELECTION);
    QVERIFY(!tables.controls.Control<QComboBox>(IDC_SCHEMA)->isEditable());
    QCOMPARE(tables.controls.Control<QListWidget>(IDC_EXPORT_LIST)->selectionMode(),
             QAbstractItemView::ExtendedSelection);

    // Tab goes through the Tab stops in template order, entering a radio group once.
    Host options(IDD_OPTIONS);
    std::vector<QWidget*> order;
    QWidget* first = options.controls.FirstTabStop();
    QCOMPARE(first, options.controls.Control(IDC_SQL_METHOD));
    QWidget* widget = first;
    do {
      if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget);
      widget = widget->nextInFocusChain();
    } while (widget != first && order.size() < 10);
    std::vector<QWidget*> expected = {
        options.controls.Control(IDC_SQL_METHOD),    options.controls.Control(IDC_STRING_DELIMITER),
        options.controls.Control(IDC_TAB_DELIMITER), options.controls.Control(IDC_DATE_FORMAT),
        options.controls.Control(IDC_OUTPUT_FOLDER), options.controls.Control(IDC_BROWSE_FOLDER)};
    QCOMPARE(order, expected);
    // Once another button of a group is checked, Tab enters the group there.
    options.controls.Control<QRadioButton>(IDC_SEMICOLON_DELIMITER)->setChecked(true);
    QVERIFY(options.controls.Control(IDC_SEMICOLON_DELIMITER)->focusPolicy() & Qt::TabFocus);
    QVERIFY(!(options.controls.Control(IDC_TAB_DELIMITER)->focusPolicy() & Qt::TabFocus));
  }

  void builderMakesTheRarerKinds() {
    static const ControlTemplate kControls[] = {
        {ControlKind::Icon, 10, "128", 5, 5, 20, 20, 0},
        {ControlKind::BlackFrame, 11, "", 30, 5, 40, 20, 0},
        {ControlKind::RightText, 12, "&Name:", 5, 30, 40, 10, 0},
        {ControlKind::Edit, 13, "read me", 50, 30, 60, 12, WS_BORDER | ES_READONLY | WS_TABSTOP},
        {ControlKind::CenterText, 14, "A && B", 5, 45, 40, 10, SS_NOPREFIX | SS_SUNKEN},
        {ControlKind::ListBox, 15, "", 50, 45, 60, 40, LBS_MULTIPLESEL | WS_DISABLED},
    };
    static const DialogTemplate kTemplate = {900, "Kinds", "DejaVu Sans",         8,
                                             120, 90,      WS_POPUP | WS_CAPTION, kControls};
    QWidget host;
    DialogBuilder controls;
    controls.Build(kTemplate, &host);
    QVERIFY(!controls.Control<QLabel>(10)->pixmap().isNull());
    QCOMPARE(controls.Control<QFrame>(11)->frameShape(), QFrame::Box);
    auto* name = controls.Control<QLabel>(12);
    QVERIFY(name->alignment() & Qt::AlignRight);
    // A mnemonic in a text moves the focus to the next control.
    QCOMPARE(name->buddy(), controls.Control(13));
    QVERIFY(controls.Control<QLineEdit>(13)->isReadOnly());
    auto* shownAsTyped = controls.Control<QLabel>(14);
    QCOMPARE(shownAsTyped->text(), QString("A && B"));
    QCOMPARE(shownAsTyped->buddy(), nullptr);
    QCOMPARE(shownAsTyped->frameShadow(), QFrame::Sunken);
    auto* list = controls.Control<QListWidget>(15);
    QCOMPARE(list->selectionMode(), QAbstractItemView::MultiSelection);
    QVERIFY(!list->isEnabled());
  }

  void groupBoxesLieBehindTheControlsTheyFrame() {
    Host progress(IDD_EXPORT_PROGRESS);
    QWidget* bar = progress.controls.Control(IDC_TABLE_PROGRESS);
    QWidget* topmost = progress.widget.childAt(bar->geometry().center());
    QCOMPARE(topmost, bar);
  }

  // ---- data exchange ----

  void textAndComboTextLoadAndSave() {
    Host connect(IDD_CONNECT);
    QString user = "scott", host = "Prod";
    {
      DataExchange dx(connect.controls, DataExchange::Load);
      dx.Text(IDC_USER_NAME, user, 30);
      dx.ComboText(IDC_HOST_STRING, host, 30);
    }
    auto* userEdit = connect.controls.Control<QLineEdit>(IDC_USER_NAME);
    QCOMPARE(userEdit->text(), QString("scott"));
    QCOMPARE(userEdit->maxLength(), 30);
    auto* hostCombo = connect.controls.Control<QComboBox>(IDC_HOST_STRING);
    QCOMPARE(hostCombo->currentText(), QString("Prod"));
    // A combo box gets no limit on load.
    QCOMPARE(hostCombo->lineEdit()->maxLength(), 32767);

    userEdit->setText("adams");
    hostCombo->setEditText("test");
    DataExchange dx(connect.controls, DataExchange::Save);
    dx.Text(IDC_USER_NAME, user, 30);
    dx.ComboText(IDC_HOST_STRING, host, 30);
    QVERIFY(!dx.Failed());
    QCOMPARE(user, QString("adams"));
    QCOMPARE(host, QString("test"));
    QVERIFY(messages.empty());
  }

  void textLongerThanItsLimitFailsWithTheMessageAndFocus_data() {
    QTest::addColumn<int>("id");
    QTest::newRow("edit") << IDC_USER_NAME;
    QTest::newRow("combo box") << IDC_HOST_STRING;
  }
  void textLongerThanItsLimitFailsWithTheMessageAndFocus() {
    QFETCH(int, id);
    Host connect(IDD_CONNECT);
    QVERIFY(QTest::qWaitForWindowActive(&connect.widget));
    connect.controls.Control(IDC_PASSWORD)->setFocus();
    const QString tooLong(31, 'x');
    if (auto* edit = connect.controls.Control<QLineEdit>(id)) edit->setText(tooLong);
    if (auto* combo = connect.controls.Control<QComboBox>(id)) combo->setEditText(tooLong);

    QString value, password = "unchanged";
    DataExchange dx(connect.controls, DataExchange::Save);
    dx.Text(id, value, 30);
    dx.Text(IDC_PASSWORD, password, 30);
    QVERIFY(dx.Failed());
    QCOMPARE(messages, std::vector<std::string>{"Please enter no more than 30 characters."});
    QVERIFY(connect.controls.Control(id)->hasFocus());
    // The exchanges after the failure do nothing.
    QCOMPARE(password, QString("unchanged"));
  }

  void textOfExactlyTheLimitPasses() {
    Host connect(IDD_CONNECT);
    connect.controls.Control<QComboBox>(IDC_HOST_STRING)->setEditText(QString(30, 'h'));
    QString host;
    DataExchange dx(connect.controls, DataExchange::Save);
    dx.ComboText(IDC_HOST_STRING, host, 30);
    QVERIFY(!dx.Failed());
    QCOMPARE(host.size(), 30);
    QVERIFY(messages.empty());
  }

  void comboTextLoadSelectsTheFirstItemWithThePrefix_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("index");
    QTest::newRow("prefix in another case") << "BE"
                                            << "beta" << 1;
    QTest::newRow("whole item") << "Beta2"
                                << "Beta2" << 2;
    QTest::newRow("no item: the text as it is") << "gamma"
                                                << "gamma" << -1;
    QTest::newRow("empty: the first item") << ""
                                           << "Alpha" << 0;
  }
  void comboTextLoadSelectsTheFirstItemWithThePrefix() {
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(int, index);
    Host connect(IDD_CONNECT);
    auto* combo = connect.controls.Control<QComboBox>(IDC_HOST_STRING);
    for (const char* item : {"Beta2", "beta", "Alpha"}) AddString(combo, item);
    DataExchange dx(connect.controls, DataExchange::Load);
    dx.ComboText(IDC_HOST_STRING, value);
    QCOMPARE(combo->currentText(), shown);
    QCOMPARE(combo->currentIndex(), index);
  }

  void comboTextOfADropDownListKeepsItsSelectionWhenNothingMatches() {
    Host tables(IDD_TABLE_SELECTION);
    auto* schema = tables.controls.Control<QComboBox>(IDC_SCHEMA);
    for (const char* item : {"SHOP", "HR"}) AddString(schema, item);
    schema->setCurrentIndex(1);
    QString value = "SALES";
    {
      DataExchange dx(tables.controls, DataExchange::Load);
      dx.ComboText(IDC_SCHEMA, value);
    }
    QCOMPARE(schema->currentText(), QString("HR"));
    schema->setCurrentIndex(-1);
    DataExchange dx(tables.controls, DataExchange::Save);
    dx.ComboText(IDC_SCHEMA, value);
    QCOMPARE(value, QString());
  }

  void radioGroupIndexBothWays() {
    Host options(IDD_OPTIONS);
    auto exchange = [&](DataExchange::Direction direction, int& method, int& delimiter) {
      DataExchange dx(options.controls, direction);
      dx.Radio(IDC_SQL_METHOD, method);
      dx.Radio(IDC_TAB_DELIMITER, delimiter);
    };
    int method = 1, delimiter = 3;
    exchange(DataExchange::Load, method, delimiter);
    QVERIFY(options.controls.Control<QRadioButton>(IDC_CSV_METHOD)->isChecked());
    QVERIFY(options.controls.Control<QRadioButton>(IDC_SPACE_DELIMITER)->isChecked());
    // The groups are apart: the group box between the two does not join them.
    QVERIFY(!options.controls.Control<QRadioButton>(IDC_SQL_METHOD)->isChecked());

    options.controls.Control<QRadioButton>(IDC_SEMICOLON_DELIMITER)->click();
    exchange(DataExchange::Save, method, delimiter);
    QCOMPARE(method, 1);
    QCOMPARE(delimiter, 2);

    method = -1;
    exchange(DataExchange::Load, method, delimiter);
    QVERIFY(!options.controls.Control<QRadioButton>(IDC_SQL_METHOD)->isChecked());
    QVERIFY(!options.controls.Control<QRadioButton>(IDC_CSV_METHOD)->isChecked());
    method = 7;
    exchange(DataExchange::Save, method, delimiter);
    QCOMPARE(method, -1);
  }

  void checkBoxIsZeroOrOne() {
    Host sql(IDD_SQL_OPTIONS);
    int commit = 1, deleteFirst = 0;
    {
      DataExchange dx(sql.controls, DataExchange::Load);
      dx.Check(IDC_ADD_COMMIT, commit);
      dx.Check(IDC_DELETE_FIRST, deleteFirst);
    }
    QVERIFY(sql.controls.Control<QCheckBox>(IDC_ADD_COMMIT)->isChecked());
    QVERIFY(!sql.controls.Control<QCheckBox>(IDC_DELETE_FIRST)->isChecked());
    sql.controls.Control<QCheckBox>(IDC_ADD_COMMIT)->click();
    sql.controls.Control<QCheckBox>(IDC_DELETE_FIRST)->click();
    DataExchange dx(sql.controls, DataExchange::Save);
    dx.Check(IDC_ADD_COMMIT, commit);
    dx.Check(IDC_DELETE_FIRST, deleteFirst);
    QCOMPARE(commit, 0);
    QCOMPARE(deleteFirst, 1);
  }

  void attachFindsTheControl() {
    Host tables(IDD_TABLE_SELECTION);
    QListWidget* exportList = nullptr;
    DataExchange dx(tables.controls, DataExchange::Save);
    dx.Attach(IDC_EXPORT_LIST, exportList);
    QCOMPARE(exportList, tables.controls.Control<QListWidget>(IDC_EXPORT_LIST));
  }

  void sortedControlsPutItemsInTheirAlphabeticalPlace() {
    Host tables(IDD_TABLE_SELECTION);
    auto* list = tables.controls.Control<QListWidget>(IDC_EXPORT_LIST);
    for (const char* name : {"ORDERS", "customers", "ITEMS", "Customers", "A"}) {
      AddString(list, name);
    }
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    QCOMPARE(items, QStringList({"A", "customers", "Customers", "ITEMS", "ORDERS"}));
    // The schema list keeps the order in which items come.
    auto* schema = tables.controls.Control<QComboBox>(IDC_SCHEMA);
    for (const char* name : {"SHOP", "HR"}) AddString(schema, name);
    QCOMPARE(schema->itemText(0), QString("SHOP"));
    QCOMPARE(schema->currentIndex(), -1);
  }

  // ---- profile ----

  void profileReadsAbsentEntriesAsEmptyAndZero() {
    QCOMPARE(GetProfileString("Connect", "Nobody"), QString());
    QCOMPARE(GetProfileInt("ServerList", "Nothing"), 0);
  }

  void profileWritesCreateSectionAndKey() {
    QVERIFY(WriteProfileString("Connect", "Usr", "scott"));
    QVERIFY(WriteProfileInt("ServerList", "Items", 3));
    QCOMPARE(GetProfileString("Connect", "Usr"), QString("scott"));
    QCOMPARE(GetProfileInt("ServerList", "Items"), 3);
    QVERIFY(WriteProfileString("ServerList", "Item1", "not a number"));
    QCOMPARE(GetProfileInt("ServerList", "Item1"), 0);
    // Organisation "Quendal", application "Morlin", in the user's config folder.
    QFile file(configHome.path() + "/Quendal/Morlin.conf");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray contents = file.readAll();
    QVERIFY(contents.contains("[Connect]"));
    QVERIFY(contents.contains("Usr=scott"));
  }

  // ---- wait cursor ----

  void waitCursorIsCountedForNestedPairs() {
    QCOMPARE(WaitCursorDepth(), 0);
    BeginWaitCursor();
    {
      CWaitCursor inner;
      QCOMPARE(WaitCursorDepth(), 2);
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndWaitCursor();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // One end too many changes nothing, and the next pair still works.
    EndWaitCursor();
    QCOMPARE(WaitCursorDepth(), 0);
    BeginWaitCursor();
    QVERIFY(QGuiApplication::overrideCursor());
    EndWaitCursor();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  // ---- message box ----

  void messagesGoThroughTheConnectionLayersFunction() {
    AfxMessageBox("ORACLE Error\nORA-01017: invalid username/password; logon denied");
    QCOMPARE(messages, std::vector<std::string>{
                           "ORACLE Error\nORA-01017: invalid username/password; logon denied"});
  }

  void installedMessageBoxIsModalWithWarningAndOk() {
    InstallMessageBox();
    bool seen = false;
    BeginWaitCursor();
    WhenModal([&seen](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      QCOMPARE(box->icon(), QMessageBox::Warning);
      QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
      QCOMPARE(box->text(), QString("ORA-00942: table or view \"<b>T</b>\" does not exist"));
      QCOMPARE(box->textFormat(), Qt::PlainText);
      QCOMPARE(box->windowTitle(), QString("Morlin"));
      // The answer is given with the normal pointer, even during a wait.
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
      seen = true;
      box->button(QMessageBox::Ok)->click();
    });
    DbShowMessage("ORA-00942: table or view \"<b>T</b>\" does not exist");
    QVERIFY(seen);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndWaitCursor();
  }

  // ---- modal dialogs ----

  void dialogEndsWithTheWayItWasClosed_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("handler");
    QTest::newRow("OK button") << "ok button" << IDOK << "ok";
    QTest::newRow("Enter") << "enter" << IDOK << "ok";
    QTest::newRow("Escape") << "escape" << IDCANCEL << "cancel";
    QTest::newRow("close box") << "close" << IDCANCEL << "cancel";
    QTest::newRow("EndDialog with a code of its own") << "end 42" << 42 << "";
  }
  void dialogEndsWithTheWayItWasClosed() {
    QFETCH(QString, how);
    QFETCH(int, result);
    QFETCH(QString, handler);
    RecordingDialog dialog;
    WhenModal([&](QWidget* modal) {
      QCOMPARE(modal, &dialog);
      if (how == "ok button") dialog.Control<QPushButton>(IDOK)->click();
      if (how == "enter") QTest::keyClick(modal, Qt::Key_Return);
      if (how == "escape") QTest::keyClick(modal, Qt::Key_Escape);
      if (how == "close") modal->close();
      if (how == "end 42") dialog.EndDialog(42);
    });
    QCOMPARE(dialog.DoModal(), result);
    std::vector<std::string> expected = {"init"};
    if (!handler.isEmpty()) expected.push_back(handler.toStdString());
    QCOMPARE(dialog.calls, expected);
    QVERIFY(!dialog.isVisible());
  }

  void cancelThatDoesNotEndLeavesTheDialogOpen() {
    RecordingDialog dialog;
    dialog.keepOpenOnCancel = true;
    WhenModal([&](QWidget* modal) {
      QTest::keyClick(modal, Qt::Key_Escape);
      modal->close();
      QVERIFY(modal->isVisible());
      dialog.EndDialog(IDOK);
    });
    QCOMPARE(dialog.DoModal(), IDOK);
    QCOMPARE(dialog.calls, (std::vector<std::string>{"init", "cancel", "cancel"}));
  }

  void endDialogDuringInitialisationNeverShows() {
    RecordingDialog dialog;
    dialog.onInit = [&dialog] { dialog.EndDialog(7); };
    QCOMPARE(dialog.DoModal(), 7);
  }

  void initialFocusFollowsOnInitDialog_data() {
    QTest::addColumn<bool>("initResult");
    QTest::addColumn<int>("focusedId");
    QTest::newRow("true: the first Tab stop") << true << IDC_USER_NAME;
    QTest::newRow("false: where the dialog put it") << false << IDC_PASSWORD;
  }
  void initialFocusFollowsOnInitDialog() {
    QFETCH(bool, initResult);
    QFETCH(int, focusedId);
    RecordingDialog dialog(IDD_CONNECT);
    dialog.initResult = initResult;
    dialog.onInit = [&dialog] { dialog.GetDlgItem(IDC_PASSWORD)->setFocus(); };
    QWidget* focused = nullptr;
    WhenModal([&](QWidget* modal) {
      focused = modal->focusWidget();
      modal->close();
    });
    dialog.DoModal();
    QCOMPARE(focused, dialog.GetDlgItem(focusedId));
  }

  void timersTickWithTheirIdUntilKilled() {
    RecordingDialog dialog;
    dialog.onInit = [&dialog] {
      QCOMPARE(dialog.SetTimer(10010, 5), 10010);
      QCOMPARE(dialog.SetTimer(0, 5), 0);
      QCOMPARE(dialog.SetTimer(3, -1), 0);
    };
    WhenModal([&dialog](QWidget*) {
      QTRY_VERIFY(dialog.ticks.size() >= 2);
      QVERIFY(dialog.KillTimer(10010));
      QVERIFY(!dialog.KillTimer(10010));
      std::size_t ticks = dialog.ticks.size();
      QTest::qWait(30);
      QCOMPARE(dialog.ticks.size(), ticks);
      dialog.EndDialog(IDOK);
    });
    QCOMPARE(dialog.DoModal(), IDOK);
    for (int tick : dialog.ticks) QCOMPARE(tick, 10010);
  }

  // ---- command actions ----

  void commandsTakeTheKeysOfTheAcceleratorTable_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("keys");
    QTest::newRow("Start exporting") << 32778 << "Ctrl+S";
    QTest::newRow("Copy") << 57634 << "Ctrl+C; Ctrl+Ins";
    QTest::newRow("Paste") << 57637 << "Ctrl+V; Shift+Ins";
    QTest::newRow("Cut") << 57635 << "Shift+Del; Ctrl+X";
    QTest::newRow("Undo") << 57643 << "Alt+Backspace; Ctrl+Z";
    QTest::newRow("next pane") << 57680 << "F6";
    QTest::newRow("About: none") << 57664 << "";
  }
  void commandsTakeTheKeysOfTheAcceleratorTable() {
    QFETCH(int, command);
    QFETCH(QString, keys);
    CommandActions commands;
    QStringList shortcuts;
    for (const QKeySequence& key : commands.Action(command)->shortcuts()) {
      shortcuts << key.toString();
    }
    QCOMPARE(shortcuts.join("; "), keys);
  }

  void commandsRunTheFirstHandlerInRoutingOrder() {
    CommandActions commands;
    QAction* about = commands.Action(57664);
    QVERIFY(!about->isEnabled());
    QCOMPARE(about->statusTip(),
             QString("Display program information, version number and copyright"));
    QCOMPARE(about->toolTip(), QString("About"));
    std::vector<std::string> ran;
    commands.SetHandler(CommandTarget::App, 57664, [&ran] { ran.push_back("app"); });
    commands.SetHandler(CommandTarget::View, 57664, [&ran] { ran.push_back("view"); });
    QVERIFY(about->isEnabled());
    about->trigger();
    commands.RemoveHandlers(CommandTarget::View);
    about->trigger();
    QCOMPARE(ran, (std::vector<std::string>{"view", "app"}));
    commands.SetHandler(CommandTarget::App, 57664, nullptr);
    QVERIFY(!about->isEnabled());
    QVERIFY(!commands.Execute(57664));
  }

  // ---- property sheet ----

  void pagesAreBuiltWhenFirstShownAndNotifiedInOrder() {
    QWidget view;
    view.resize(600, 400);
    view.show();
    auto* sheet = new TwoPageSheet(&view);
    QVERIFY(!sheet->isVisible());
    QCOMPARE(sheet->Tabs()->tabText(0), QString("General Options"));
    QCOMPARE(sheet->Tabs()->tabText(1), QString("SQL Options"));
    QVERIFY(!sheet->options.IsCreated());
    sheet->options.text = "YYYYMMDD";
    QVERIFY(sheet->Create());
    QVERIFY(sheet->isVisible());
    QVERIFY(sheet->options.IsCreated());
    QVERIFY(!sheet->sql.IsCreated());
    // A page never shown has no controls: its exchange does nothing.
    QVERIFY(!sheet->sql.UpdateData(true));
    QCOMPARE(sheet->log, (std::vector<std::string>{"options init", "options set"}));
    auto* dateFormat = sheet->options.Control<QLineEdit>(IDC_DATE_FORMAT);
    QCOMPARE(dateFormat->text(), QString("YYYYMMDD"));

    dateFormat->setText("J");
    sheet->log.clear();
    QVERIFY(sheet->SetActivePage(1));
    QCOMPARE(sheet->log, (std::vector<std::string>{"options kill", "sql init", "sql set"}));
    QCOMPARE(sheet->options.text, QString("J"));
    // Built while the sheet is on screen, the page's controls show at once.
    QVERIFY(sheet->sql.GetDlgItem(IDC_WHERE_CLAUSE)->isVisible());

    // The second showing loads the members into the controls.
    sheet->options.text = "DD.MM.YYYY";
    sheet->log.clear();
    sheet->Tabs()->setCurrentIndex(0);
    QCOMPARE(sheet->log, (std::vector<std::string>{"sql kill", "options set"}));
    QCOMPARE(dateFormat->text(), QString("DD.MM.YYYY"));
    QCOMPARE(sheet->GetActivePage(), &sheet->options);
  }

  void pageThatRefusesToBeLeftStaysActive() {
    QWidget view;
    auto* sheet = new TwoPageSheet(&view);
    QVERIFY(sheet->Create());
    sheet->options.refuseToLeave = true;
    QVERIFY(!sheet->SetActivePage(1));
    QCOMPARE(sheet->GetActiveIndex(), 0);
    QCOMPARE(sheet->Tabs()->currentIndex(), 0);
    QVERIFY(!sheet->sql.IsCreated());
  }

  void sheetWithPagesByValueIsDestroyedCleanly() {
    auto* view = new QWidget;
    auto* sheet = new TwoPageSheet(view);
    QVERIFY(sheet->Create());
    QVERIFY(sheet->SetActivePage(1));
    delete view;  // the sheet with it, and its member pages before its base
  }

 public:
  QTemporaryDir configHome;

 private:
  std::vector<std::string> messages;
};

int main(int argc, char* argv[]) {
  FrameworkTest test;
  // The profile goes to a folder of this run, never the user's own.
  qputenv("XDG_CONFIG_HOME", test.configHome.path().toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return QTest::qExec(&test, argc, argv);
}

#include "framework_test.moc"
