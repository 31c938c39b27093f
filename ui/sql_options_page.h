// The "SQL Options" page: whether a script deletes the table's rows first and ends with a
// commit, and the where and order-by clauses used for every exported table.
#pragma once

#include "export/export_options.h"
#include "ui/property_page.h"

#include <QString>

class CExportSheet;

class CSqlOptPage : public CPropertyPage {
  Q_OBJECT

 public:
  CSqlOptPage();

  CExportSheet* sheet = nullptr;  // set by the sheet; read by UpdateSqlControls
  int addCommit = 0;              // check box 1015
  int deleteFirst = 0;            // check box 1014
  QString orderByClause;          // edit 1017, without ORDER BY
  QString whereClause;            // edit 1016, without WHERE

  bool OnSetActive() override;
  bool OnKillActive() override;

  // Enables the controls by the current method and the number of tables chosen. Neither can
  // change while this page is shown, so doing it on activation is enough.
  void UpdateSqlControls();

  // The page's choices into options: statements and clauses.
  void StoreOptions(ExportOptions& options) const;

 protected:
  void DoDataExchange(DataExchange& dx) override;
};
