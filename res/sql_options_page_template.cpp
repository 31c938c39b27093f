// Dialog 161, the "SQL Options" page: delete and commit statements, where and order-by clauses.
#include "res/dialog_ids.h"
#include "res/dialog_template.h"

namespace {

constexpr std::uint32_t kEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;

// The check boxes span the page's width rather than the 190 units their texts need in MS Sans
// Serif, so that the wider fonts standing in for it do not cut them.
constexpr ControlTemplate kControls[] = {
    {ControlKind::AutoCheckBox, IDC_DELETE_FIRST,
     "Add a '&delete table' command to initially delete the table", 5, 5, 225, 10, WS_TABSTOP},
    {ControlKind::AutoCheckBox, IDC_ADD_COMMIT,
     "Add a 'co&mmit' command to commit changes to the table", 5, 20, 225, 10, WS_TABSTOP},
    {ControlKind::Edit, IDC_WHERE_CLAUSE, "", 10, 46, 215, 15, kEdit},
    {ControlKind::GroupBox, IDC_STATIC,
     "Use this &where clause for the export (used for all exported tables)", 5, 35, 225, 30, 0},
    {ControlKind::Edit, IDC_ORDER_BY_CLAUSE, "", 12, 85, 215, 15, kEdit},
    {ControlKind::GroupBox, IDC_STATIC,
     "Use this \"&order by\" clause for the export (used for all exported tables)", 7, 74, 225, 30,
     0},
};

}  // namespace

const DialogTemplate kSqlOptionsPageTemplate = {
    IDD_SQL_OPTIONS,
    "SQL Options",
    "MS Sans Serif",
    8,
    237,
    146,
    WS_CHILD | WS_CAPTION | DS_SETFONT,
    kControls,
};
