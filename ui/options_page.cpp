#include "ui/options_page.h"

#include "export/job_file.h"
#include "res/dialog_ids.h"
#include "ui/list_controls.h"
#include "ui/profile.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A section of its own, so that "Connect" and "ServerList" keep exactly their keys.
const QString kOutputSection = QStringLiteral("Output");
const QString kFolderKey = QStringLiteral("Folder");

// The option's text as the job files write it, and back: the pages keep one mapping, theirs.
QString OptionText(const ExportOptions& options, const char* name) {
  return QString::fromStdString(FindOptionField(name)->get(options));
}
void SetOptionText(ExportOptions& options, const char* name, const QString& text) {
  FindOptionField(name)->set(options, text.toStdString());
}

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
  const ExportOptions defaults = DefaultOptions();
  csvDialect = OptionText(defaults, "csv-dialect");
  compression = OptionText(defaults, "compress");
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
  SetOptionText(options, "csv-dialect", csvDialect);
  SetOptionText(options, "null", nullText);
  SetOptionText(options, "compress", compression);
  options.fileNamePattern = fileNamePattern.toStdString();
}

void COptionsPage::LoadOptions(const ExportOptions& options) {
  methodChoice = options.format == OutputFormat::Csv ? 1 : 0;
  dateFormat = QString::fromStdString(options.dateFormat);
  stringDelimiter = QString::fromStdString(options.stringDelimiter);
  // A delimiter of no button's is kept as it is: GatherOptions leaves it alone.
  fieldDelimiter = QString::fromStdString(options.fieldDelimiter);
  fieldDelimiterChoice = -1;
  for (int choice = 0; choice < 4; ++choice) {
    if (options.fieldDelimiter == kFieldDelimiters[choice]) fieldDelimiterChoice = choice;
  }
  if (!options.outputFolder.empty()) outputFolder = QString::fromStdString(options.outputFolder);
  csvDialect = OptionText(options, "csv-dialect");
  nullText = OptionText(options, "null");
  compression = OptionText(options, "compress");
  fileNamePattern = QString::fromStdString(options.fileNamePattern);
  // A page not yet shown takes the members when it is.
  if (!GetDlgItem(IDC_DATE_FORMAT)) return;
  UpdateData(false);
  EnableCsvControls(methodChoice != 0);
}

void COptionsPage::DoDataExchange(DataExchange& dx) {
  dx.Text(IDC_DATE_FORMAT, dateFormat);
  dx.Radio(IDC_SQL_METHOD, methodChoice);
  dx.Radio(IDC_TAB_DELIMITER, fieldDelimiterChoice);
  dx.Text(IDC_STRING_DELIMITER, stringDelimiter);
  dx.Text(IDC_OUTPUT_FOLDER, outputFolder);
  dx.ComboText(IDC_CSV_DIALECT, csvDialect);
  dx.Text(IDC_NULL_TEXT, nullText);
  dx.ComboText(IDC_COMPRESSION, compression);
  dx.Text(IDC_FILE_NAME_PATTERN, fileNamePattern);
}

bool COptionsPage::OnInitDialog() {
  // The choices are the words of the command line, so that the page and morlin-export agree.
  for (const char* dialect : {"classic", "rfc4180"})
    AddString(Control<QComboBox>(IDC_CSV_DIALECT), dialect);
  for (const char* kind : {"none", "gzip", "zstd"})
    AddString(Control<QComboBox>(IDC_COMPRESSION), kind);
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
                 IDC_SEMICOLON_DELIMITER, IDC_SPACE_DELIMITER, IDC_CSV_DIALECT, IDC_NULL_TEXT}) {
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
  if (folder == GetProfileString(kOutputSection, kFolderKey)) return;
  // Never chosen: the next start's own folder stays the default.
  if (!FolderChosen(folder)) return;
  WriteProfileString(kOutputSection, kFolderKey, folder);
}

bool COptionsPage::FolderChosen(const QString& folder) const {
  return !GetProfileString(kOutputSection, kFolderKey).isEmpty() || folder != QDir::currentPath();
}
