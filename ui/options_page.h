// The "General Options" page: SQL script or CSV file, and the delimiters and date format that
// go with the method, and the folder the files go to.
#pragma once

#include "export/export_options.h"
#include "ui/property_page.h"

#include <QString>

#include <functional>

class CExportSheet;

class COptionsPage : public CPropertyPage {
  Q_OBJECT

 public:
  COptionsPage();

  CExportSheet* sheet = nullptr;  // set by the sheet; not used by this page
  QString fieldDelimiter;         // written only by the sheet's GatherOptions
  QString dateFormat;             // edit 1029
  int methodChoice = 0;           // radio 1025/1026: 0 SQL script, 1 CSV file
  int fieldDelimiterChoice = 1;   // radio 1032/1036/1037/1038: tab, comma, semicolon, space
  QString stringDelimiter;        // edit 1028
  QString outputFolder;           // edit 1039: the user's choice, else the start folder

  // The field delimiter of each button, in the order of fieldDelimiterChoice.
  static constexpr const char* kFieldDelimiters[4] = {"\t", ",", ";", " "};

  // The Browse button's question: the folder chosen, or "" when none was. Tests replace it.
  std::function<QString(QWidget* parent, const QString& start)> chooseFolder;

  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;

  // Each click on a method button resets the method's companion values to its defaults.
  void OnCsvMethod();
  void OnSqlMethod();
  // The string delimiter edit and the four field delimiter buttons; the date format stays.
  void EnableCsvControls(bool enable);
  void OnBrowseFolder();

  // Keeps the folder for the next start, once it is not just the folder this start began in.
  void RememberOutputFolder(const QString& folder);

  // The page's choices into options: method, delimiters, date format.
  void StoreOptions(ExportOptions& options) const;

 protected:
  void DoDataExchange(DataExchange& dx) override;

 private:
  // The method's companion values as a new run of format has them.
  void TakeDefaults(OutputFormat format);
};
