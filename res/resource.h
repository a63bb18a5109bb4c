// Identifiers of the program's resources: dialog templates, the icon, the string table entry
// and every control the program addresses. Control ids are unique within one template only.
#pragma once

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_UPLOADER_DIALOG = 102;
inline constexpr int IDD_ERRORLIST = 129;

// The application icon and the string table entry.
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDS_ABOUTBOX = 101;

// Buttons 1 and 2: "关闭" and "软件配置" in the main dialog; "关闭" in the about dialog.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Main dialog.
inline constexpr int IDC_STATUS = 1000;
inline constexpr int IDC_BROWSE = 1001;
inline constexpr int IDC_STATUS_FRAME = 1003;
inline constexpr int IDC_FILE_CLOSE_NOW = 1007;
inline constexpr int IDC_FILE_WAIT = 1008;
inline constexpr int IDC_FILE_DELAY = 1009;
inline constexpr int IDC_SERVER_NAME = 1010;
inline constexpr int IDC_UNINSTALL = 1014;
inline constexpr int IDC_PROGRESS_SIZE = 1015;
inline constexpr int IDC_FOLDER_CLOSE_NOW = 1016;
inline constexpr int IDC_FOLDER_WAIT = 1017;
inline constexpr int IDC_FOLDER_DELAY = 1018;
inline constexpr int IDC_DEFAULT_DIR = 1019;
inline constexpr int IDC_SERVER_ADDR = 1020;
inline constexpr int IDC_USER_NAME = 1021;
inline constexpr int IDC_PASSWORD = 1022;
inline constexpr int IDC_PROGRESS_FILES = 1023;
inline constexpr int IDC_ERROR_LIST = 1024;
inline constexpr int IDC_HTTP_ADDR = 1025;
inline constexpr int IDC_ABOUT = 1013;

// About dialog: the maker's web and mail addresses, shown as links.
inline constexpr int IDC_ABOUT_WEB = 1011;
inline constexpr int IDC_ABOUT_MAIL = 1012;

// Error-list dialog: a button hidden under the text, and the text itself.
inline constexpr int IDC_ERRORLIST_BUTTON = 1001;
inline constexpr int IDC_ERRORLIST_TEXT = 1025;
