// What one export run came to, for the person who started it: which tables were written and
// which failed with what, rows, bytes, time and folder.
#pragma once

#include "export/table_export.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QMessageBox;
class QWidget;

struct TableOutcome {
  std::string table;       // schema "." table
  TableResult result;      // what its export came to
  std::string firstError;  // the first message shown while it was exported; "" for none
};

struct RunSummary {
  std::vector<TableOutcome> tables;  // those the run reached, in its order
  std::int32_t tableCount = 0;       // tables the run was asked to export
  std::string folder;                // where the files went
  std::int64_t elapsedMs = 0;        // from the first table to the end of the last
  bool cancelled = false;            // Cancel stopped the run before its last table

  int Written() const;
  int Failed() const;
};

// One line, failures first: what the status bar keeps after the run.
QString SummaryLine(const RunSummary& summary);
// The whole report: the line, then the tables written, each failed table with its first
// error, rows and bytes, time and folder.
QString SummaryText(const RunSummary& summary);

// The report as a box that stays until dismissed (its text the line, its informative text the
// rest), over parent, with a button that opens the
// folder in the desktop's file manager. Not modal: the main window stays usable under it.
// The box deletes itself when closed.
QMessageBox* ShowRunSummary(const RunSummary& summary, QWidget* parent);
