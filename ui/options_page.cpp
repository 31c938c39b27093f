#include "ui/options_page.h"

#include "res/dialog_ids.h"
#include "ui/profile.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A section of its own, so that "Connect" and "ServerList" keep exactly their keys.
const QString kOutputSection = QStringLiteral("Output");
const QString kFolderKey = QStringLiteral("Folder");

}  // namespace

COptionsPage::COptionsPage()
    : CPropertyPage(IDD_OPTIONS),
      outputFolder(GetProfileString(kOutputSection, kFolderKey)),
      chooseFolder([](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Output Folder"), start);
      }) {
  // Until the user picks another, the files go where they always went: the start folder.
  if (outputFolder.isEmpty()) outputFolder = QDir::currentPath();
  TakeDefaults(OutputFormat::Sql);
}

void COptionsPage::TakeDefaults(OutputFormat format) {
  const ExportOptions defaults = DefaultOptions(format);
  dateFormat = QString::fromStdString(defaults.dateFormat);
  stringDelimiter = QString::fromStdString(defaults.stringDelimiter);
  fieldDelimiterChoice = -1;
  for (int choice = 0; choice < 4; ++choice) {
    if (defaults.fieldDelimiter == kFieldDelimiters[choice]) fieldDelimiterChoice = choice;
  }
}

void COptionsPage::StoreOptions(ExportOptions& options) const {
  options.format = methodChoice == 1 ? OutputFormat::Csv : OutputFormat::Sql;
  options.fieldDelimiter = fieldDelimiter.toStdString();
  options.dateFormat = dateFormat.toStdString();
  options.stringDelimiter = stringDelimiter.toStdString();
}

void COptionsPage::DoDataExchange(DataExchange& dx) {
  dx.Text(IDC_DATE_FORMAT, dateFormat);
  dx.Radio(IDC_SQL_METHOD, methodChoice);
  dx.Radio(IDC_TAB_DELIMITER, fieldDelimiterChoice);
  dx.Text(IDC_STRING_DELIMITER, stringDelimiter);
  dx.Text(IDC_OUTPUT_FOLDER, outputFolder);
}

bool COptionsPage::OnInitDialog() {
  const bool result = CPropertyPage::OnInitDialog();
  connect(Control<QRadioButton>(IDC_CSV_METHOD), &QRadioButton::clicked, this,
          &COptionsPage::OnCsvMethod);
  connect(Control<QRadioButton>(IDC_SQL_METHOD), &QRadioButton::clicked, this,
          &COptionsPage::OnSqlMethod);
  connect(Control<QPushButton>(IDC_BROWSE_FOLDER), &QPushButton::clicked, this,
          &COptionsPage::OnBrowseFolder);
  return result;
}

bool COptionsPage::OnSetActive() {
  UpdateData(true);
  EnableCsvControls(methodChoice != 0);
  return CPropertyPage::OnSetActive();
}

bool COptionsPage::OnKillActive() {
  UpdateData(true);
  return CPropertyPage::OnKillActive();
}

void COptionsPage::OnSqlMethod() {
  UpdateData(true);
  TakeDefaults(OutputFormat::Sql);
  EnableCsvControls(false);
  UpdateData(false);
}

void COptionsPage::OnCsvMethod() {
  UpdateData(true);
  TakeDefaults(OutputFormat::Csv);
  EnableCsvControls(true);
  UpdateData(false);
}

void COptionsPage::EnableCsvControls(bool enable) {
  for (int id : {IDC_STRING_DELIMITER, IDC_TAB_DELIMITER, IDC_COMMA_DELIMITER,
                 IDC_SEMICOLON_DELIMITER, IDC_SPACE_DELIMITER}) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
  }
}

void COptionsPage::OnBrowseFolder() {
  UpdateData(true);
  const QString chosen = chooseFolder(this, outputFolder);
  if (chosen.isEmpty()) return;  // the question was cancelled
  outputFolder = QDir::toNativeSeparators(chosen);
  if (auto* edit = Control<QLineEdit>(IDC_OUTPUT_FOLDER)) edit->setText(outputFolder);
}

void COptionsPage::RememberOutputFolder(const QString& folder) {
  const QString remembered = GetProfileString(kOutputSection, kFolderKey);
  if (folder == remembered) return;
  // Never chosen: the next start's own folder stays the default.
  if (remembered.isEmpty() && folder == QDir::currentPath()) return;
  WriteProfileString(kOutputSection, kFolderKey, folder);
}
