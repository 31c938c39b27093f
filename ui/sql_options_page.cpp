#include "ui/sql_options_page.h"

#include "res/dialog_ids.h"
#include "ui/export_sheet.h"

#include <QListWidget>

CSqlOptPage::CSqlOptPage() : CPropertyPage(IDD_SQL_OPTIONS) {}

void CSqlOptPage::DoDataExchange(DataExchange& dx) {
  dx.Check(IDC_ADD_COMMIT, addCommit);
  dx.Check(IDC_DELETE_FIRST, deleteFirst);
  dx.Text(IDC_ORDER_BY_CLAUSE, orderByClause);
  dx.Text(IDC_WHERE_CLAUSE, whereClause);
}

bool CSqlOptPage::OnSetActive() {
  UpdateSqlControls();
  return CPropertyPage::OnSetActive();
}

bool CSqlOptPage::OnKillActive() {
  UpdateData(true);
  return CPropertyPage::OnKillActive();
}

void CSqlOptPage::UpdateSqlControls() {
  sheet->GatherOptions();
  const bool sqlScript = sheet->optionsPage.methodChoice == 0;
  const QListWidget* exportList = sheet->tablePage.exportList;
  const int tables = exportList ? exportList->count() : 0;
  // A clause typed for one table would apply to every table; with several listed the edits
  // are locked, though their text is kept and still used.
  for (int id : {IDC_WHERE_CLAUSE, IDC_ORDER_BY_CLAUSE}) GetDlgItem(id)->setEnabled(tables < 2);
  // The CSV format has no statements to add.
  for (int id : {IDC_ADD_COMMIT, IDC_DELETE_FIRST}) GetDlgItem(id)->setEnabled(sqlScript);
}

void CSqlOptPage::StoreOptions(ExportOptions& options) const {
  options.addCommit = addCommit != 0;
  options.deleteFirst = deleteFirst != 0;
  options.whereClause = whereClause.toStdString();
  options.orderByClause = orderByClause.toStdString();
}
