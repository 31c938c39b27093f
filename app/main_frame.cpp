#include "app/main_frame.h"

#include "app/lock_keys.h"
#include "app/morlin_view.h"
#include "res/frame_resources.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "ui/command_actions.h"
#include "ui/profile.h"
#include "ui/resource_images.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

// A section of its own: the window's size and place, as the toolkit saves them.
const QString kWindowSection = QStringLiteral("Window");
const QString kPlacementKey = QStringLiteral("Placement");

// The panes of the status bar: the message pane, then caps, num and scroll lock.
constexpr int indicators[] = {
    ID_SEPARATOR,
    ID_INDICATOR_CAPS,
    ID_INDICATOR_NUM,
    ID_INDICATOR_SCRL,
};

QString ResourceText(int id) {
  std::string_view text = LoadResourceString(id);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CMainFrame::CMainFrame(CommandActions& commandActions) : commands(commandActions) {
  // The first part of document string 128 is the title.
  setWindowTitle(ResourceText(IDR_MAINFRAME).section('\n', 0, 0));
  setWindowIcon(ResourceIcon(IDR_MAINFRAME));
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::OnCreate() {
  for (const MenuResource& menuResource : MainMenu()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(menuResource.title));
    for (const MenuItemResource& item : menuResource.items) {
      if (item.command == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action = commands.Action(item.command);
      action->setText(QString::fromUtf8(item.text));
      menu->addAction(action);
    }
  }

  toolBar = new QToolBar(this);
  toolBar->setObjectName(QStringLiteral("toolBar"));
  toolBar->setWindowTitle(QStringLiteral("Standard"));
  toolBar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
  toolBar->setAllowedAreas(Qt::AllToolBarAreas);
  toolBar->setMovable(true);
  toolBar->setFloatable(true);
  int image = 0;
  for (int command : MainToolbarButtons()) {
    if (command == 0) {
      toolBar->addSeparator();
      continue;
    }
    QAction* action = commands.Action(command);
    action->setIcon(ToolbarImage(image++));
    // The classic menus show no pictures; the toolbar does.
    action->setIconVisibleInMenu(false);
    toolBar->addAction(action);
  }
  addToolBar(Qt::TopToolBarArea, toolBar);

  // Keys without a menu item or button still need a widget in this window to reach them.
  for (const AcceleratorResource& accelerator : MainAccelerators()) {
    addAction(commands.Action(accelerator.command));
  }

  statusBar = new QStatusBar(this);
  setStatusBar(statusBar);
  for (int pane : indicators) {
    if (pane == ID_SEPARATOR) {
      // While a prompt shows, the status bar hides this idle text.
      messagePane = new QLabel(ResourceText(AFX_IDS_IDLEMESSAGE), statusBar);
      // A long line (a deep folder) is cut at the pane's edge; it must not widen the window.
      messagePane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      statusBar->addWidget(messagePane, 1);
      continue;
    }
    auto* label = new QLabel(statusBar);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(ResourceText(pane)) + 12);
    statusBar->addPermanentWidget(label);
    indicatorPanes[pane - ID_INDICATOR_CAPS] = label;
  }
  UpdateIndicators();
  auto* indicatorTimer = new QTimer(this);
  connect(indicatorTimer, &QTimer::timeout, this, &CMainFrame::UpdateIndicators);
  indicatorTimer->start(250);

  view = new CMorlinView(commands, this);
  setCentralWidget(view);
  // The idle text itself, so that menu prompts pass over the line and leave it.
  connect(view, &CMorlinView::RunEnded, messagePane, [this](const QString& line) {
    messagePane->setText(line);
    messagePane->setToolTip(line);
  });
  resize(sizeHint());
  return true;
}

QString CMainFrame::MessageText() const { return messagePane ? messagePane->text() : QString(); }

void CMainFrame::UpdateIndicators() {
  LockKeys keys = ReadLockKeys();
  const bool on[3] = {keys.caps, keys.num, keys.scroll};
  for (int i = 0; i < 3; ++i) {
    if (!indicatorPanes[i]) continue;
    indicatorPanes[i]->setText(on[i] ? ResourceText(ID_INDICATOR_CAPS + i) : QString());
  }
}

void CMainFrame::RestorePlacement() {
  if (QLayout* frameLayout = layout()) frameLayout->activate();
  resize(size().expandedTo(sizeHint()));
  const QByteArray saved =
      QByteArray::fromBase64(GetProfileString(kWindowSection, kPlacementKey).toLatin1());
  if (!saved.isEmpty()) restoreGeometry(saved);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  WriteProfileString(kWindowSection, kPlacementKey, QString::fromLatin1(saveGeometry().toBase64()));
  QMainWindow::closeEvent(event);
  // Closing the main window ends the program's message loop.
  QCoreApplication::quit();
}
