// Dialog 161, the "SQL Options" page: delete and commit statements, where and order-by clauses,
// and the script's target database, rows per INSERT and commits every N rows.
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
    {ControlKind::GroupBox, IDC_STATIC, "Script", 7, 108, 225, 50, WS_GROUP},
    {ControlKind::LeftText, IDC_STATIC, "&Target:", 15, 121, 60, 10, WS_GROUP},
    {ControlKind::ComboBox, IDC_SQL_TARGET, "", 80, 119, 80, 80,
     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {ControlKind::LeftText, IDC_STATIC, "Rows per &INSERT:", 15, 139, 60, 10, WS_GROUP},
    {ControlKind::Edit, IDC_ROWS_PER_INSERT, "", 80, 137, 35, 15, kEdit | WS_GROUP},
    {ControlKind::LeftText, IDC_STATIC, "&Commit every:", 122, 139, 50, 10, WS_GROUP},
    {ControlKind::Edit, IDC_COMMIT_EVERY, "", 174, 137, 50, 15, kEdit | WS_GROUP},
};

}  // namespace

const DialogTemplate kSqlOptionsPageTemplate = {
    IDD_SQL_OPTIONS,
    "SQL Options",
    "MS Sans Serif",
    8,
    237,
    164,
    WS_CHILD | WS_CAPTION | DS_SETFONT,
    kControls,
};
