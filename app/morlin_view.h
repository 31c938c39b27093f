// The main window's view: the form of template 162, covered by the export sheet, which the
// view creates in its initial update and keeps for its whole life.
#pragma once

#include "ui/dialog_builder.h"

#include <QWidget>

class CExportSheet;
class CommandActions;

class CMorlinView : public QWidget {
  Q_OBJECT

 public:
  CMorlinView(CommandActions& commands, QWidget* parent);
  ~CMorlinView() override;

  // Creates the export sheet over the view's whole area as the window opens (at its remembered
  // size, or one that shows the pages whole); later resizes leave the sheet as it is. Takes the
  // "Start exporting" command and puts the focus in the schema box. Without a sheet the command has
  // no handler and shows disabled.
  void OnInitialUpdate();
  // Command 32778: the run, then its summary over the main window.
  void OnStartExporting();

  // The form's size, and once the sheet is there, enough to show its pages whole.
  QSize sizeHint() const override;

  CExportSheet* exportSheet = nullptr;  // null before the initial update and after a failure

 signals:
  // A run has ended; line is its summary in one line.
  void RunEnded(const QString& line);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  CommandActions& commands;
  DialogBuilder form;
  QSize formSize;
  bool sheetPlaced = false;  // the window has opened: the sheet keeps its size from now on
};
