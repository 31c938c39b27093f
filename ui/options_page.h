// The "General Options" page: SQL script or CSV file, and the delimiters and date format that
// go with the method.
#pragma once

#include "export/export_options.h"
#include "ui/property_page.h"

#include <QString>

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

  // The field delimiter of each button, in the order of fieldDelimiterChoice.
  static constexpr const char* kFieldDelimiters[4] = {"\t", ",", ";", " "};

  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;

  // Each click on a method button resets the method's companion values to its defaults.
  void OnCsvMethod();
  void OnSqlMethod();
  // The string delimiter edit and the four field delimiter buttons; the date format stays.
  void EnableCsvControls(bool enable);

  // The page's choices into options: method, delimiters, date format.
  void StoreOptions(ExportOptions& options) const;

 protected:
  void DoDataExchange(DataExchange& dx) override;

 private:
  // The method's companion values as a new run of format has them.
  void TakeDefaults(OutputFormat format);
};
