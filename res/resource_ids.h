// Numbers of the program's resources and commands, as the resources refer to them.
#pragma once

// Menu, toolbar, accelerator table, icon and document string of the main window.
inline constexpr int IDR_MAINFRAME = 128;

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_MORLIN_FORM = 162;

// Commands.
inline constexpr int ID_START_EXPORTING = 32778;
inline constexpr int ID_OPEN_JOB = 32779;
inline constexpr int ID_SAVE_JOB = 32780;
inline constexpr int ID_COPY_COMMAND_LINE = 32781;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;

// Status bar panes and strings of the framework.
inline constexpr int ID_SEPARATOR = 0;  // the message pane
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;
inline constexpr int AFX_IDS_APP_TITLE = 57344;
inline constexpr int AFX_IDS_IDLEMESSAGE = 57345;
