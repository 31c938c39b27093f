#include "ui/dialog_builder.h"

#include "ui/resource_images.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Rounds a * b / c to the nearest integer, halves away from zero, as the window system
// scales dialog units.
int MulDiv(int a, int b, int c) {
  long long product = static_cast<long long>(a) * b;
  long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

bool Has(std::uint32_t style, std::uint32_t bits) { return (style & bits) == bits; }

// A label's text: without SS_NOPREFIX an "&" marks a mnemonic, as in buttons.
QLabel* MakeLabel(const ControlTemplate& control, QWidget* parent, Qt::Alignment alignment) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(QString::fromUtf8(control.text));
  label->setAlignment(alignment | Qt::AlignTop);
  if (Has(control.style, SS_SUNKEN)) {
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  } else if (Has(control.style, WS_BORDER)) {
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
  }
  return label;
}

QWidget* MakeWidget(const ControlTemplate& control, QWidget* parent) {
  const QString text = QString::fromUtf8(control.text);
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new QPushButton(text, parent);
      button->setAutoDefault(true);
      button->setDefault(control.kind == ControlKind::DefPushButton);
      return button;
    }
    case ControlKind::AutoCheckBox:
      return new QCheckBox(text, parent);
    case ControlKind::AutoRadioButton:
      return new QRadioButton(text, parent);
    case ControlKind::GroupBox: {
      auto* box = new QGroupBox(text, parent);
      box->setFocusPolicy(Qt::NoFocus);
      return box;
    }
    case ControlKind::LeftText:
      return MakeLabel(control, parent, Qt::AlignLeft);
    case ControlKind::CenterText:
      return MakeLabel(control, parent, Qt::AlignHCenter);
    case ControlKind::RightText:
      return MakeLabel(control, parent, Qt::AlignRight);
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(text, parent);
      edit->setFrame(Has(control.style, WS_BORDER));
      if (Has(control.style, ES_PASSWORD)) edit->setEchoMode(QLineEdit::Password);
      edit->setReadOnly(Has(control.style, ES_READONLY));
      return edit;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(parent);
      combo->setEditable((control.style & CBS_KINDMASK) == CBS_DROPDOWN);
      // Typing Enter must not add the typed text to the list.
      combo->setInsertPolicy(QComboBox::NoInsert);
      combo->setProperty("morlinSorted", Has(control.style, CBS_SORT));
      return combo;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      if (Has(control.style, LBS_EXTENDEDSEL)) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
      } else if (Has(control.style, LBS_MULTIPLESEL)) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
      } else {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
      }
      list->setProperty("morlinSorted", Has(control.style, LBS_SORT));
      list->setFrameShape(Has(control.style, WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
      if (!Has(control.style, WS_HSCROLL)) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      }
      list->setUniformItemSizes(true);
      return list;
    }
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      return bar;
    }
    case ControlKind::Icon: {
      auto* label = new QLabel(parent);
      label->setPixmap(ResourceIcon(std::atoi(control.text)).pixmap(32, 32));
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::BlackFrame: {
      auto* frame = new QFrame(parent);
      frame->setFrameStyle(QFrame::Box | QFrame::Plain);
      frame->setLineWidth(1);
      QPalette palette = frame->palette();
      palette.setColor(QPalette::WindowText, Qt::black);
      frame->setPalette(palette);
      return frame;
    }
  }
  return new QWidget(parent);
}

// A text of several lines' height wraps at its width, as the original's did. A one-line text
// may be drawn a little wider than the font it was laid out for: it keeps to one line and
// takes the width it needs rather than being cut off.
void FitLabel(QLabel* label, const QFontMetrics& metrics) {
  if (label->height() >= 2 * metrics.height()) {
    label->setWordWrap(true);
    return;
  }
  int needed = label->sizeHint().width();
  if (needed > label->width()) label->resize(needed, label->height());
}

// A group box's mnemonic moves the focus to the first control it frames: the group box itself
// would look for a child, and the framed controls are its siblings.
class GroupMnemonic : public QObject {
 public:
  GroupMnemonic(QGroupBox* box, QWidget* framed) : QObject(box), target(framed) {
    box->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut || !target) return QObject::eventFilter(watched, event);
    target->setFocus(Qt::ShortcutFocusReason);
    return true;
  }

 private:
  QPointer<QWidget> target;
};

bool TakesFocus(ControlKind kind) {
  switch (kind) {
    case ControlKind::GroupBox:
    case ControlKind::LeftText:
    case ControlKind::CenterText:
    case ControlKind::RightText:
    case ControlKind::ProgressBar:
    case ControlKind::Icon:
    case ControlKind::BlackFrame:
      return false;
    default:
      return true;
  }
}

// As with the original's automatic radio buttons, Tab enters a group at its checked button
// (at its first while none is checked); the arrow keys move within the group.
void FollowCheckedButton(QButtonGroup* group, bool groupIsTabStop) {
  QAbstractButton* checked = group->checkedButton();
  const QList<QAbstractButton*> buttons = group->buttons();
  for (QAbstractButton* button : buttons) {
    bool entry = groupIsTabStop && (checked ? button == checked : button == buttons.front());
    button->setFocusPolicy(entry ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

}  // namespace

DialogUnits DialogUnits::OfFont(const QFont& font) {
  QFontMetrics metrics(font);
  int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return DialogUnits{(width / 26 + 1) / 2, metrics.height()};
}

int DialogUnits::ToPixelsX(int units) const { return MulDiv(units, baseX, 4); }

int DialogUnits::ToPixelsY(int units) const { return MulDiv(units, baseY, 8); }

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const {
  return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(cx), ToPixelsY(cy));
}

QFont DialogFont(const DialogTemplate& dialogTemplate) {
  QFont font(QString::fromUtf8(dialogTemplate.fontName));
  font.setPointSize(dialogTemplate.pointSize);
  if (QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) == 0) return font;
  // The dialogs were laid out in the 8-point face of the original system's dialogs. Where
  // that face is missing the desktop's own font stands in, at the desktop's size for 8 points
  // and in proportion for other sizes: the dialogs then read like the rest of the desktop.
  QFont desktop = QApplication::font();
  desktop.setPointSizeF(desktop.pointSizeF() * dialogTemplate.pointSize / 8.0);
  return desktop;
}

QSize DialogBuilder::Build(const DialogTemplate& dialogTemplateToBuild, QWidget* parent) {
  return Build(dialogTemplateToBuild, parent, DialogFont(dialogTemplateToBuild));
}

QSize DialogBuilder::Build(const DialogTemplate& dialogTemplateToBuild, QWidget* parent,
                           const QFont& font) {
  Clear();
  dialogTemplate = &dialogTemplateToBuild;
  parent->setFont(font);
  units = DialogUnits::OfFont(font);

  QButtonGroup* radioGroup = nullptr;
  bool radioGroupIsTabStop = false;
  std::vector<QGroupBox*> groupBoxes;
  std::vector<std::pair<QLabel*, std::size_t>> mnemonicLabels;  // label, its place in built
  for (const ControlTemplate& control : dialogTemplate->controls) {
    QWidget* widget = MakeWidget(control, parent);
    widget->setGeometry(units.ToPixels(control.x, control.y, control.cx, control.cy));
    if (control.kind == ControlKind::ComboBox) {
      // The template's height includes the open list; the closed box has its natural
      // height, and the list shows as many items as the rest of that height holds.
      auto* combo = static_cast<QComboBox*>(widget);
      int closedHeight = combo->sizeHint().height();
      int listHeight = units.ToPixelsY(control.cy) - closedHeight;
      combo->setMaxVisibleItems(std::max(1, listHeight / QFontMetrics(font).height()));
      widget->resize(widget->width(), closedHeight);
    }
    bool isText = control.kind == ControlKind::LeftText ||
                  control.kind == ControlKind::CenterText || control.kind == ControlKind::RightText;
    if (isText) FitLabel(static_cast<QLabel*>(widget), QFontMetrics(font));
    if (control.id != IDC_STATIC) {
      widget->setObjectName(QStringLiteral("control%1").arg(control.id));
      controls.emplace(control.id, widget);
    }
    if (TakesFocus(control.kind)) {
      widget->setFocusPolicy(Has(control.style, WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    if (Has(control.style, WS_DISABLED)) widget->setEnabled(false);

    if (Has(control.style, WS_GROUP)) radioGroup = nullptr;
    if (control.kind == ControlKind::AutoRadioButton) {
      if (!radioGroup) {
        radioGroup = new QButtonGroup(parent);
        radioGroup->setExclusive(true);
        radioGroupIsTabStop = Has(control.style, WS_TABSTOP);
        radioGroups.emplace(control.id, radioGroup);
        QObject::connect(radioGroup, &QButtonGroup::buttonToggled,
                         [radioGroup, tabStop = radioGroupIsTabStop] {
                           FollowCheckedButton(radioGroup, tabStop);
                         });
      }
      auto* button = static_cast<QRadioButton*>(widget);
      radioGroup->addButton(button, static_cast<int>(radioGroup->buttons().size()));
      FollowCheckedButton(radioGroup, radioGroupIsTabStop);
    }
    if (control.kind == ControlKind::GroupBox)
      groupBoxes.push_back(static_cast<QGroupBox*>(widget));
    if (isText && !Has(control.style, SS_NOPREFIX) && std::strchr(control.text, '&')) {
      mnemonicLabels.emplace_back(static_cast<QLabel*>(widget), built.size());
    }
    // Controls of a page built while its sheet is on screen must show by themselves.
    widget->show();
    built.push_back(widget);
  }

  // A group box is drawn behind the controls it frames, whatever its place in the template.
  for (QGroupBox* box : groupBoxes) box->lower();
  for (QGroupBox* box : groupBoxes) {
    if (!box->title().contains('&')) continue;
    for (QWidget* widget : built) {
      if (widget->focusPolicy() == Qt::NoFocus || !box->geometry().contains(widget->geometry())) {
        continue;
      }
      new GroupMnemonic(box, widget);
      break;
    }
  }
  // A label's mnemonic moves the focus to the next control that can take it.
  for (auto [label, index] : mnemonicLabels) {
    for (std::size_t next = index + 1; next < built.size(); ++next) {
      if (built[next]->focusPolicy() != Qt::NoFocus) {
        label->setBuddy(built[next]);
        break;
      }
    }
  }
  return QSize(units.ToPixelsX(dialogTemplate->cx), units.ToPixelsY(dialogTemplate->cy));
}

QWidget* DialogBuilder::Control(int id) const {
  auto found = controls.find(id);
  return found == controls.end() ? nullptr : found->second;
}

QButtonGroup* DialogBuilder::RadioGroup(int firstId) const {
  auto found = radioGroups.find(firstId);
  return found == radioGroups.end() ? nullptr : found->second;
}

QWidget* DialogBuilder::FirstTabStop() const {
  for (QWidget* widget : built) {
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()) return widget;
  }
  return nullptr;
}

void DialogBuilder::Clear() {
  for (auto& [firstId, group] : radioGroups) delete group;
  for (QWidget* widget : built) delete widget;
  radioGroups.clear();
  controls.clear();
  built.clear();
  dialogTemplate = nullptr;
}
