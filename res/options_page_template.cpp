// Dialog 140, the "General Options" page: export method, delimiters, date format, and the
// folder the files go to.
#include "res/dialog_ids.h"
#include "res/dialog_template.h"

namespace {

constexpr std::uint32_t kEdit = WS_BORDER | ES_AUTOHSCROLL;

constexpr ControlTemplate kControls[] = {
    {ControlKind::GroupBox, IDC_STATIC, "Export method", 7, 7, 223, 29, 0},
    {ControlKind::AutoRadioButton, IDC_SQL_METHOD, "Generate a S&QL file", 17, 18, 95, 14,
     WS_GROUP | WS_TABSTOP},
    {ControlKind::AutoRadioButton, IDC_CSV_METHOD, "Generate a CS&V file", 123, 18, 97, 14, 0},
    {ControlKind::GroupBox, IDC_STATIC, "String Delimiter", 7, 43, 225, 27, 0},
    {ControlKind::LeftText, IDC_STATIC, "C&haracter:", 15, 55, 46, 10, WS_GROUP},
    {ControlKind::Edit, IDC_STRING_DELIMITER, "", 70, 52, 160, 15, kEdit | WS_GROUP | WS_TABSTOP},
    {ControlKind::GroupBox, IDC_STATIC, "Field Delimiter", 7, 75, 225, 30, 0},
    {ControlKind::AutoRadioButton, IDC_TAB_DELIMITER, "&Tab", 17, 86, 38, 12,
     WS_GROUP | WS_TABSTOP},
    {ControlKind::AutoRadioButton, IDC_COMMA_DELIMITER, "&Colon", 63, 86, 37, 12, 0},
    {ControlKind::AutoRadioButton, IDC_SEMICOLON_DELIMITER, "&Semicolon", 113, 86, 53, 12, 0},
    {ControlKind::AutoRadioButton, IDC_SPACE_DELIMITER, "S&pace", 177, 86, 53, 12, 0},
    {ControlKind::GroupBox, IDC_STATIC, "Date format", 7, 107, 225, 32, WS_GROUP},
    {ControlKind::LeftText, IDC_STATIC, "&Date format:", 15, 120, 46, 10, WS_GROUP},
    {ControlKind::Edit, IDC_DATE_FORMAT, "", 64, 118, 160, 15, kEdit | WS_GROUP | WS_TABSTOP},
    {ControlKind::GroupBox, IDC_STATIC, "Output folder", 7, 142, 225, 32, WS_GROUP},
    {ControlKind::LeftText, IDC_STATIC, "&Folder:", 15, 155, 46, 10, WS_GROUP},
    {ControlKind::Edit, IDC_OUTPUT_FOLDER, "", 64, 153, 110, 15, kEdit | WS_GROUP | WS_TABSTOP},
    {ControlKind::PushButton, IDC_BROWSE_FOLDER, "&Browse...", 178, 153, 46, 15, WS_TABSTOP},
};

}  // namespace

const DialogTemplate kOptionsPageTemplate = {
    IDD_OPTIONS,
    "General Options",
    "MS Sans Serif",
    8,
    237,
    180,
    WS_CHILD | WS_CAPTION | DS_SETFONT,
    kControls,
};
