// The main window: menu 128, toolbar 128, the status bar with its four panes, and the view.
// Its title is "Morlin" alone, never with a document name.
#pragma once

#include <QMainWindow>

class CommandActions;
class CMorlinView;
class QLabel;
class QStatusBar;
class QToolBar;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(CommandActions& commands);
  ~CMainFrame() override;

  // Builds the menu, the toolbar, the status bar and the view. False when a bar could not be
  // made, which gives up creating the main window.
  bool OnCreate();

  CMorlinView* View() const { return view; }
  // Once the view holds its sheet: the size and place the window had when it was last
  // closed, else a size that shows the sheet's pages whole.
  void RestorePlacement();
  // The message pane's text: "Ready" until a run ends, then that run's summary line.
  QString MessageText() const;

  QStatusBar* statusBar = nullptr;
  QToolBar* toolBar = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void UpdateIndicators();

  CommandActions& commands;
  CMorlinView* view = nullptr;
  QLabel* messagePane = nullptr;
  QLabel* indicatorPanes[3] = {};  // CAP, NUM, SCRL
};
