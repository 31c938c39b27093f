// The first page of the export sheet: one schema, and which of its tables are exported. The
// schemas come from all_users when the page is created, a schema's tables from all_tables
// each time the user picks it.
#pragma once

#include "ui/property_page.h"

#include <QRect>
#include <QString>

#include <vector>

class CExportSheet;
class QComboBox;
class QLineEdit;
class QListWidget;

class CTableSelectionPage : public CPropertyPage {
  Q_OBJECT

 public:
  CTableSelectionPage();

  CExportSheet* sheet = nullptr;         // set by the sheet; not used by this page
  QListWidget* exportList = nullptr;     // 1005, "Tables that will be exported"
  QListWidget* availableList = nullptr;  // 1006, "Tables that can be exported"
  QComboBox* schemaCombo = nullptr;      // 1004
  QLineEdit* filterEdit = nullptr;       // 1009: narrows the tables that can be exported
  QString schemaName;                    // the schema as last exchanged with 1004

  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;

  // The handlers of the schema choice and of the two buttons.
  void OnSchemaChanged();
  void OnAdd();
  void OnDel();
  // Shows only the tables whose names hold the filter's text, in any case; the hidden ones
  // are no longer selected, so Add never moves a table one cannot see.
  void OnFilterChanged();

 protected:
  void DoDataExchange(DataExchange& dx) override;
  // The lists take the room the page has beyond its template; the buttons stay between them.
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Placed {
    QWidget* control;
    QRect base;  // as the template placed it
    int grows;   // how the control takes the extra room: the Grow bits
  };
  void LayOut();

  void FillSchemaList();
  void FillTableList();

  std::vector<Placed> placed;  // the controls that move or grow with the page
};
