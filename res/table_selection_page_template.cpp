// Dialog 137, the first page of the export sheet: schema, a filter, and tables.
#include "res/dialog_ids.h"
#include "res/dialog_template.h"

namespace {

constexpr std::uint32_t kTableList = LBS_SORT | LBS_EXTENDEDSEL | LBS_NOTIFY |
                                     LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_TABSTOP;

// Each label comes just before the control its mnemonic reaches; the Tab order of the controls
// is the schema, the filter, the two lists, then the buttons.
constexpr ControlTemplate kControls[] = {
    {ControlKind::LeftText, IDC_STATIC, "Database &Schema:", 5, 5, 90, 10, WS_GROUP},
    {ControlKind::ComboBox, IDC_SCHEMA, "", 105, 5, 170, 125,
     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {ControlKind::LeftText, IDC_STATIC, "Fi&lter:", 5, 22, 25, 10, WS_GROUP},
    {ControlKind::Edit, IDC_TABLE_FILTER, "", 32, 20, 88, 13,
     WS_BORDER | ES_AUTOHSCROLL | WS_GROUP | WS_TABSTOP},
    {ControlKind::LeftText, IDC_STATIC, "&Tables that can be exported", 5, 37, 115, 10, WS_GROUP},
    {ControlKind::ListBox, IDC_AVAILABLE_LIST, "", 5, 47, 115, 65, kTableList},
    {ControlKind::LeftText, IDC_STATIC, "Tables that &will be exported", 160, 37, 115, 10,
     WS_GROUP},
    {ControlKind::ListBox, IDC_EXPORT_LIST, "", 160, 47, 115, 65, kTableList},
    {ControlKind::PushButton, IDC_ADD, "&Add ->", 125, 58, 30, 15, WS_TABSTOP},
    {ControlKind::PushButton, IDC_DEL, "<- &Del", 125, 87, 30, 15, WS_TABSTOP},
};

}  // namespace

const DialogTemplate kTableSelectionPageTemplate = {
    IDD_TABLE_SELECTION,
    "Export Dialog",
    "MS Sans Serif",
    8,
    281,
    118,
    WS_CHILD | WS_CAPTION | DS_SETFONT,
    kControls,
};
