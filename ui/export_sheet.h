// The sheet that fills the main window's view: the table selection page and the two option
// pages, and the start command that turns their settings into one export run.
#pragma once

#include "ui/options_page.h"
#include "ui/property_sheet.h"
#include "ui/run_summary.h"
#include "ui/sql_options_page.h"
#include "ui/table_selection_page.h"

#include <QString>

#include <optional>

class CExportSheet : public CPropertySheet {
  Q_OBJECT

 public:
  CExportSheet(const QString& sheetCaption, QWidget* parentWindow, int firstPage = 0);
  ~CExportSheet() override;

  // Creates the sheet as a visible child of view at its top-left corner, with the view's
  // size at this moment. False when the sheet could not be created.
  bool CreateOver(QWidget* view);

  // Brings the two option pages' members up to date from their controls (a page never shown
  // keeps its defaults) and sets the field delimiter from its choice.
  void GatherOptions();

  // The pages' choices as one record, gathered first.
  ExportOptions Options();

  // The "Start exporting" command: one run, in the modal progress dialog, of the chosen tables
  // with the pages' settings, into the output folder, made first when missing. What the run
  // came to; none when the folder could not be made (which has been reported).
  std::optional<RunSummary> StartExporting();

  CTableSelectionPage tablePage;
  COptionsPage optionsPage;
  CSqlOptPage sqlPage;
};
