// Numbers of the connect dialog, the export sheet's pages and the progress dialog, and of
// the controls that their code addresses.
#pragma once

// Dialog templates.
inline constexpr int IDD_CONNECT = 101;
inline constexpr int IDD_TABLE_SELECTION = 137;
inline constexpr int IDD_OPTIONS = 140;
inline constexpr int IDD_EXPORT_PROGRESS = 160;
inline constexpr int IDD_SQL_OPTIONS = 161;

// Connect dialog.
inline constexpr int IDC_USER_NAME = 1000;
inline constexpr int IDC_PASSWORD = 1001;
inline constexpr int IDC_HOST_STRING = 1007;

// Table selection page.
inline constexpr int IDC_SCHEMA = 1004;
inline constexpr int IDC_EXPORT_LIST = 1005;
inline constexpr int IDC_AVAILABLE_LIST = 1006;
inline constexpr int IDC_ADD = 1007;
inline constexpr int IDC_DEL = 1008;
inline constexpr int IDC_TABLE_FILTER = 1009;

// General options page.
inline constexpr int IDC_SQL_METHOD = 1025;
inline constexpr int IDC_CSV_METHOD = 1026;
inline constexpr int IDC_STRING_DELIMITER = 1028;
inline constexpr int IDC_DATE_FORMAT = 1029;
inline constexpr int IDC_TAB_DELIMITER = 1032;
inline constexpr int IDC_COMMA_DELIMITER = 1036;
inline constexpr int IDC_SEMICOLON_DELIMITER = 1037;
inline constexpr int IDC_SPACE_DELIMITER = 1038;
inline constexpr int IDC_OUTPUT_FOLDER = 1039;
inline constexpr int IDC_BROWSE_FOLDER = 1040;

// SQL options page.
inline constexpr int IDC_DELETE_FIRST = 1014;
inline constexpr int IDC_ADD_COMMIT = 1015;
inline constexpr int IDC_WHERE_CLAUSE = 1016;
inline constexpr int IDC_ORDER_BY_CLAUSE = 1017;

// Progress dialog.
inline constexpr int IDC_ROW_STATUS = 1001;
inline constexpr int IDC_CANCEL_EXPORT = 1011;
inline constexpr int IDC_ROW_PROGRESS = 1013;
inline constexpr int IDC_TABLE_PROGRESS = 1021;
inline constexpr int IDC_TABLE_STATUS = 1022;
