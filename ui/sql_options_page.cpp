#include "ui/sql_options_page.h"

#include "export/job_file.h"
#include "res/dialog_ids.h"
#include "ui/export_sheet.h"
#include "ui/list_controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>

#include <algorithm>

CSqlOptPage::CSqlOptPage() : CPropertyPage(IDD_SQL_OPTIONS) { LoadOptions(DefaultOptions()); }

bool CSqlOptPage::OnInitDialog() {
  auto* targets = Control<QComboBox>(IDC_SQL_TARGET);
  targets->addItem(kSourceTarget);
  for (const std::string& name : TargetNames()) targets->addItem(QString::fromStdString(name));
  // A count, never a text that the export would have to refuse.
  const QRegularExpression digits(QStringLiteral("[0-9]{1,9}"));
  for (int id : {IDC_ROWS_PER_INSERT, IDC_COMMIT_EVERY}) {
    auto* edit = Control<QLineEdit>(id);
    edit->setValidator(new QRegularExpressionValidator(digits, edit));
  }
  return CPropertyPage::OnInitDialog();
}

void CSqlOptPage::DoDataExchange(DataExchange& dx) {
  dx.Check(IDC_ADD_COMMIT, addCommit);
  dx.Check(IDC_DELETE_FIRST, deleteFirst);
  dx.Text(IDC_ORDER_BY_CLAUSE, orderByClause);
  dx.Text(IDC_WHERE_CLAUSE, whereClause);
  dx.ComboText(IDC_SQL_TARGET, target);
  dx.Text(IDC_ROWS_PER_INSERT, rowsPerInsert);
  dx.Text(IDC_COMMIT_EVERY, commitEvery);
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
  for (int id :
       {IDC_ADD_COMMIT, IDC_DELETE_FIRST, IDC_SQL_TARGET, IDC_ROWS_PER_INSERT, IDC_COMMIT_EVERY}) {
    GetDlgItem(id)->setEnabled(sqlScript);
  }
}

void CSqlOptPage::LoadOptions(const ExportOptions& options) {
  addCommit = options.addCommit ? 1 : 0;
  deleteFirst = options.deleteFirst ? 1 : 0;
  whereClause = QString::fromStdString(options.whereClause);
  orderByClause = QString::fromStdString(options.orderByClause);
  target =
      options.target ? QString::fromStdString(TargetName(*options.target)) : QString(kSourceTarget);
  rowsPerInsert = QString::number(options.rowsPerInsert);
  commitEvery = QString::number(options.commitEvery);
  if (GetDlgItem(IDC_WHERE_CLAUSE)) UpdateData(false);
}

void CSqlOptPage::StoreOptions(ExportOptions& options) const {
  options.addCommit = addCommit != 0;
  options.deleteFirst = deleteFirst != 0;
  options.whereClause = whereClause.toStdString();
  options.orderByClause = orderByClause.toStdString();
  options.target = FindTarget(target.toStdString());
  // An emptied field keeps the default; the validator lets nothing else through.
  // morlin-export takes at most a million.
  if (rowsPerInsert.toInt() >= 1) options.rowsPerInsert = std::min(rowsPerInsert.toInt(), 1000000);
  FindOptionField("commit-every")
      ->set(options, commitEvery.isEmpty() ? "0" : commitEvery.toStdString());
}
