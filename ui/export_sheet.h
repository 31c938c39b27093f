// The sheet that fills the main window's view: the table selection page and the two option
// pages, and the start command that turns their settings into one export run.
#pragma once

#include "export/job_file.h"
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

  // The folder the files go to: the options page's, made absolute; the start folder for none.
  QString OutputFolder() const;

  // What Start exporting would run, as morlin-export reads it: the logon, the schema and the
  // tables spelt for its name folding, every option, the output folder made absolute.
  JobFile Job();
  // Shows job on the pages: its options, and its schema with those of its tables that the
  // schema still has. Its logon is not this window's concern.
  void ShowJob(const JobFile& job);
  // The logon's last job, else the user's own schema when it has tables.
  void ShowLastJob();
  // The morlin-export command that does what Start exporting would, shell-quoted; the
  // command asks for the password itself.
  QString CommandLine();

  // What Options() starts from: the defaults, or the last job shown, so that its options that
  // no page shows are kept.
  ExportOptions shownOptions = DefaultOptions();

  QString logonUser;  // as the connect dialog took them: the key of the last job
  QString logonHost;

  CTableSelectionPage tablePage;
  COptionsPage optionsPage;
  CSqlOptPage sqlPage;
};
