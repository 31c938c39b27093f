#include "ui/table_selection_page.h"

#include "db/db.h"
#include "export/names.h"
#include "res/dialog_ids.h"
#include "ui/list_controls.h"
#include "ui/wait_cursor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Room for one name of the catalogue. PostgreSQL's names reach 63 bytes and Oracle's 128,
// and a name that does not fit fails the whole fetch, so the element is generous.
constexpr std::int32_t kNameElement = 256;

// The names that query returns, in its order: one count, then one execute-and-fetch of all
// counted rows into arrays sized by the count. Failures have been reported by the
// connection layer; the names fetched before one are kept.
std::vector<std::string> FetchCatalogueNames(const char* countedView, const std::string& condition,
                                             const std::string& query) {
  const std::int32_t expected =
      std::max<std::int32_t>(DbCountRows(countedView, condition.c_str()), 0);
  // At least one element, so that the define never sees an empty buffer.
  const std::size_t room = static_cast<std::size_t>(std::max<std::int32_t>(expected, 1));
  std::vector<char> names(room * kNameElement, '\0');
  std::vector<std::int16_t> indicators(room);
  std::vector<std::uint16_t> lengths(room);
  std::vector<std::uint16_t> codes(room);

  DbCursor cursor{};
  DbOpenCursor(&cursor);
  DbParse(&cursor, query.c_str());
  DbDefineEx(&cursor, 1, names.data(), kNameElement, oci::kExtString, indicators.data(),
             lengths.data(), codes.data());
  std::int32_t rowCount = expected;
  DbExecFetch(&cursor, rowCount);
  DbCloseCursor(&cursor);

  std::vector<std::string> result;
  const std::int32_t fetched = std::clamp<std::int32_t>(rowCount, 0, expected);
  result.reserve(static_cast<std::size_t>(fetched));
  for (std::int32_t row = 0; row < fetched; ++row) {
    const char* name = names.data() + static_cast<std::size_t>(row) * kNameElement;
    result.emplace_back(name, strnlen(name, kNameElement));
  }
  return result;
}

// How a control takes the room the page has beyond its template: the left half of the extra
// width, the right half, all the extra height, half of it.
enum Grow : int {
  kWiderLeft = 1,     // wider by half the extra width
  kMoveRight = 2,     // moved right by half the extra width
  kTaller = 4,        // taller by the extra height
  kMoveDownHalf = 8,  // moved down by half the extra height
};

// Moves the selected items of source that the filter shows to target, each to its sorted
// place.
void MoveSelected(QListWidget* source, QListWidget* target) {
  std::vector<int> selected;
  for (int index = 0; index < source->count(); ++index) {
    const QListWidgetItem* item = source->item(index);
    if (item->isSelected() && !item->isHidden()) selected.push_back(index);
  }
  for (int index : selected) AddString(target, source->item(index)->text());
  // From the last to the first, so that each deletion leaves the others' indexes valid.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) delete source->takeItem(*it);
}

}  // namespace

CTableSelectionPage::CTableSelectionPage() : CPropertyPage(IDD_TABLE_SELECTION) {}

void CTableSelectionPage::DoDataExchange(DataExchange& dx) {
  dx.Attach(IDC_EXPORT_LIST, exportList);
  dx.Attach(IDC_AVAILABLE_LIST, availableList);
  dx.Attach(IDC_SCHEMA, schemaCombo);
  dx.Attach(IDC_TABLE_FILTER, filterEdit);
  if (!dx.Saving()) {
    // The schema itself before the case-blind prefix match, which could show "abc" for
    // "ABC"; and no schema chosen yet shows none.
    const int exact = schemaCombo->findText(schemaName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (exact >= 0 || schemaName.isEmpty()) {
      schemaCombo->setCurrentIndex(exact);
      return;
    }
  }
  dx.ComboText(IDC_SCHEMA, schemaName);
}

bool CTableSelectionPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  connect(schemaCombo, &QComboBox::activated, this, &CTableSelectionPage::OnSchemaChanged);
  connect(Control<QPushButton>(IDC_ADD), &QPushButton::clicked, this, &CTableSelectionPage::OnAdd);
  connect(Control<QPushButton>(IDC_DEL), &QPushButton::clicked, this, &CTableSelectionPage::OnDel);
  connect(filterEdit, &QLineEdit::textChanged, this, &CTableSelectionPage::OnFilterChanged);
  filterEdit->setPlaceholderText(QStringLiteral("part of a name"));
  filterEdit->setClearButtonEnabled(true);

  const auto add = [this](QWidget* control, int grows) {
    if (control) placed.push_back({control, control->geometry(), grows});
  };
  add(filterEdit, kWiderLeft);
  add(availableList, kWiderLeft | kTaller);
  add(exportList, kMoveRight | kWiderLeft | kTaller);
  add(GetDlgItem(IDC_ADD), kMoveRight | kMoveDownHalf);
  add(GetDlgItem(IDC_DEL), kMoveRight | kMoveDownHalf);
  for (QLabel* label : findChildren<QLabel*>()) {
    if (label->buddy() == exportList) add(label, kMoveRight);
  }
  FillSchemaList();
  UpdateData(false);
  LayOut();
  return true;
}

bool CTableSelectionPage::OnSetActive() {
  UpdateData(true);
  return CPropertyPage::OnSetActive();
}

bool CTableSelectionPage::OnKillActive() { return CPropertyPage::OnKillActive(); }

void CTableSelectionPage::OnSchemaChanged() {
  UpdateData(true);
  exportList->clear();
  FillTableList();
}

void CTableSelectionPage::OnAdd() { MoveSelected(availableList, exportList); }

void CTableSelectionPage::OnDel() {
  MoveSelected(exportList, availableList);
  OnFilterChanged();  // a table that comes back is shown only when it matches
}

void CTableSelectionPage::OnFilterChanged() {
  const QString filter = filterEdit ? filterEdit->text().trimmed() : QString();
  // Hiding thousands of items one by one would lay the list out again for each of them.
  availableList->setUpdatesEnabled(false);
  for (int index = 0; index < availableList->count(); ++index) {
    QListWidgetItem* item = availableList->item(index);
    const bool shown = filter.isEmpty() || item->text().contains(filter, Qt::CaseInsensitive);
    item->setHidden(!shown);
    if (!shown) item->setSelected(false);
  }
  availableList->setUpdatesEnabled(true);
}

void CTableSelectionPage::resizeEvent(QResizeEvent* event) {
  CPropertyPage::resizeEvent(event);
  LayOut();
}

void CTableSelectionPage::LayOut() {
  if (placed.empty()) return;
  // The page's own size hint is its template's size.
  const QSize base = sizeHint();
  const int extraWidth = std::max(0, width() - base.width());
  const int extraHeight = std::max(0, height() - base.height());
  for (const Placed& item : placed) {
    QRect rect = item.base;
    if (item.grows & kMoveRight) rect.translate(extraWidth / 2, 0);
    if (item.grows & kMoveDownHalf) rect.translate(0, extraHeight / 2);
    if (item.grows & kWiderLeft) rect.setWidth(rect.width() + extraWidth / 2);
    if (item.grows & kTaller) rect.setHeight(rect.height() + extraHeight);
    item.control->setGeometry(rect);
  }
}

void CTableSelectionPage::FillSchemaList() {
  CWaitCursor wait;
  const std::vector<std::string> schemas =
      FetchCatalogueNames("all_users", "", "SELECT username FROM all_users ORDER BY username");
  schemaCombo->clear();
  for (const std::string& schema : schemas) schemaCombo->addItem(QString::fromStdString(schema));
}

void CTableSelectionPage::FillTableList() {
  CWaitCursor wait;
  // The schema goes in as a literal, so that no schema name can change the statement.
  const std::string ownerCondition = "owner = '" + QuoteLiteralText(schemaName.toStdString()) + "'";
  const std::vector<std::string> tables = FetchCatalogueNames(
      "all_tables", ownerCondition,
      "SELECT table_name FROM all_tables WHERE " + ownerCondition + " ORDER BY table_name");
  availableList->clear();
  for (const std::string& table : tables) AddString(availableList, QString::fromStdString(table));
  OnFilterChanged();
}
