// Builds the widgets of a dialog template, placed and sized by the metrics of the dialog's
// font, so that a dialog keeps its proportions whatever font the system substitutes.
#pragma once

#include "res/dialog_template.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <map>
#include <vector>

class QButtonGroup;

// Pixels per dialog unit for one font: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its character height.
struct DialogUnits {
  int baseX = 0;  // average width of the letters A-Z a-z, in pixels
  int baseY = 0;  // character height, in pixels

  static DialogUnits OfFont(const QFont& font);
  int ToPixelsX(int units) const;
  int ToPixelsY(int units) const;
  QRect ToPixels(int x, int y, int cx, int cy) const;
};

// The template's font: its face when the system has it; otherwise the desktop's font, at the
// desktop's size for a template of 8 points and in proportion for other sizes.
QFont DialogFont(const DialogTemplate& dialogTemplate);

// Makes one widget per control of a template, as children of a parent, and finds them by id.
//   Push buttons        QPushButton (DefPushButton: setDefault)
//   AutoCheckBox        QCheckBox
//   AutoRadioButton     QRadioButton, each group (WS_GROUP to the next WS_GROUP) in a
//                       QButtonGroup whose button ids are the indexes within the group
//   GroupBox            QGroupBox, kept beneath its siblings
//   Left/Center/RightText, Icon, BlackFrame   QLabel / QFrame
//   Edit                QLineEdit
//   ComboBox            QComboBox (CBS_DROPDOWN editable, CBS_DROPDOWNLIST not)
//   ListBox             QListWidget (LBS_EXTENDEDSEL / LBS_MULTIPLESEL selection modes)
//   ProgressBar         QProgressBar, no text
// The Tab order is the template order; WS_TABSTOP controls take focus by Tab, other
// focusable ones only by click. A sorted combo or list box carries the property
// "morlinSorted"; add its items with AddString (ui/list_controls.h) to keep the order.
class DialogBuilder {
 public:
  // Builds the controls and sets the parent's font. Returns the size of the template's client
  // area in pixels. Building again replaces the earlier controls.
  QSize Build(const DialogTemplate& dialogTemplate, QWidget* parent);
  QSize Build(const DialogTemplate& dialogTemplate, QWidget* parent, const QFont& font);

  bool IsBuilt() const { return dialogTemplate != nullptr; }

  // The control with that id, or null.
  QWidget* Control(int id) const;
  // The control with that id as T, or null when absent or of another kind.
  template <class T>
  T* Control(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  // The radio group that begins with the button of that id, or null.
  QButtonGroup* RadioGroup(int firstId) const;
  // The first WS_TABSTOP control that can take the focus, or null.
  QWidget* FirstTabStop() const;

 private:
  void Clear();

  const DialogTemplate* dialogTemplate = nullptr;  // what was built last
  DialogUnits units;                               // of the font used
  std::map<int, QWidget*> controls;                // by id; children of the parent
  std::map<int, QButtonGroup*> radioGroups;        // by the id of the first button
  std::vector<QWidget*> built;                     // every widget made, in template order
};
