// The dialog templates as constant tables, in template (and tab) order.
#include "res/dialogs.h"

#include "res/resource.h"

namespace {

// The tables read as a list of style bits; the names are all the dialog layer's own.
using namespace platform;

constexpr ControlClass kButton = ControlClass::kButton;
constexpr ControlClass kEdit = ControlClass::kEdit;
constexpr ControlClass kStatic = ControlClass::kStatic;
constexpr ControlClass kProgress = ControlClass::kProgress;

// The server settings' edits, the delay edits and both progress bars.
constexpr unsigned kSettingEdit = kBorder | kRightAlign | kAutoHScroll;
constexpr unsigned kDelayEdit = kBorder | kAutoHScroll;
constexpr unsigned kProgressBar = kBorder | kSmooth;

// Buttons 2 and IDC_ERROR_LIST share a place; the window shows one of them at a time.
constexpr ControlTemplate kUploaderControls[] = {
    {IDOK, kButton, "关闭", 137, 73, 43, 14, kDefPushButton | kFlat},
    {IDCANCEL, kButton, "软件配置", 93, 73, 43, 14, kFlat},
    {IDC_FILE_CLOSE_NOW, kButton, "立即关闭窗口", 17, 123, 61, 10, kAutoRadio | kGroup},
    {IDC_FILE_WAIT, kButton, "等待", 17, 136, 27, 12, kAutoRadio},
    {IDC_FILE_DELAY, kEdit, "", 45, 136, 17, 12, kDelayEdit},
    {IDC_FOLDER_CLOSE_NOW, kButton, "立即关闭窗口", 110, 123, 61, 10, kAutoRadio | kGroup},
    {IDC_FOLDER_WAIT, kButton, "等待", 110, 136, 27, 12, kAutoRadio},
    {IDC_FOLDER_DELAY, kEdit, "", 138, 136, 17, 12, kDelayEdit},
    {IDC_SERVER_NAME, kEdit, "", 60, 177, 126, 12, kSettingEdit},
    {IDC_SERVER_ADDR, kEdit, "", 60, 204, 127, 12, kSettingEdit},
    {IDC_USER_NAME, kEdit, "", 60, 217, 127, 12, kSettingEdit},
    {IDC_PASSWORD, kEdit, "", 60, 230, 126, 12, kSettingEdit | kPassword},
    {IDC_DEFAULT_DIR, kEdit, "", 60, 243, 126, 12, kSettingEdit},
    {IDC_BROWSE, kButton, "浏览本FTP服务器", 39, 257, 117, 12, kStyleNone},
    {IDC_ABOUT, kButton, "版权", 163, 257, 23, 12, kStyleNone},
    // The status text starts a group so that the radio group above ends before it.
    {IDC_STATUS, kStatic, "", 13, 13, 165, 57, kLeftText | kGroup},
    {IDC_STATUS_FRAME, kStatic, "", 7, 7, 181, 83, kEtchedFrame},
    {kNoControlId, kButton, "文件上传成功后", 7, 103, 87, 61, kGroupBox},
    {kNoControlId, kStatic, "秒后", 66, 138, 17, 10, kStyleNone},
    {kNoControlId, kStatic, "再关闭", 28, 150, 32, 9, kStyleNone},
    {kNoControlId, kButton, "文件夹上传成功后", 101, 103, 87, 61, kGroupBox},
    {kNoControlId, kStatic, "秒后", 159, 138, 17, 10, kStyleNone},
    {kNoControlId, kStatic, "再关闭", 121, 150, 32, 9, kStyleNone},
    {kNoControlId, kStatic, "FTP服务器名", 9, 178, 43, 8, kStyleNone},
    {kNoControlId, kStatic, "FTP服务器地址", 9, 206, 50, 8, kStyleNone},
    {kNoControlId, kStatic, "用户名", 9, 219, 23, 8, kStyleNone},
    {kNoControlId, kStatic, "密码", 9, 232, 16, 8, kStyleNone},
    {kNoControlId, kStatic, "默认目录", 9, 245, 31, 8, kStyleNone},
    {kNoControlId, kButton, "服务器配置", 7, 165, 181, 109, kGroupBox},
    {IDC_PROGRESS_SIZE, kProgress, "Progress1", 11, 81, 78, 6, kProgressBar},
    {IDC_PROGRESS_FILES, kProgress, "Progress2", 11, 73, 78, 6, kProgressBar},
    {IDC_ERROR_LIST, kButton, "查看错误列表", 93, 74, 86, 13, kMultiLine},
    {IDC_UNINSTALL, kButton, "卸载", 9, 257, 23, 12, kStyleNone},
    {IDC_HTTP_ADDR, kEdit, "", 60, 190, 127, 12, kSettingEdit},
    {kNoControlId, kStatic, "HTTP地址", 9, 193, 32, 8, kStyleNone},
};

constexpr DialogTemplate kUploaderDialog = {
    IDD_UPLOADER_DIALOG,
    "Quillark-v2.0",
    "宋体",
    10,
    195,
    281,
    kVisible | kSystemMenu | kMinimizeBox | kAppWindow,
    kUploaderControls,
};

constexpr ControlTemplate kAboutControls[] = {
    {kNoControlId, ControlClass::kIcon, "", 11, 17, 20, 20, kStyleNone},
    {kNoControlId, kStatic, "Quillark 2.0 版", 40, 10, 119, 8, kNoPrefix},
    {kNoControlId, kStatic, "Copyright (C) 2017 Quillark 开发者\n最后更新：2017-05-03", 40, 29, 163,
     19, kStyleNone},
    {IDOK, kButton, "关闭", 159, 90, 50, 14, kDefPushButton},
    {IDC_ABOUT_WEB, kStatic, kAboutWebCaption, 43, 56, 77, 8, kStyleNone},
    {kNoControlId, kStatic, "如有问题，请联系", 43, 70, 65, 8, kStyleNone},
    {IDC_ABOUT_MAIL, kStatic, kAboutMailCaption, 108, 70, 61, 8, kStyleNone},
};

constexpr DialogTemplate kAboutDialog = {
    IDD_ABOUTBOX, "关于 Quillark", "宋体", 9, 216, 111, kSystemMenu, kAboutControls,
};

// The button lies under the text and is never seen.
constexpr ControlTemplate kErrorListControls[] = {
    {IDC_ERRORLIST_BUTTON, kButton, "Button1", 129, 129, 25, 10, kStyleNone},
    {IDC_ERRORLIST_TEXT, kEdit, "", 7, 7, 321, 200,
     kMultiLine | kReadOnly | kVScroll | kAutoVScroll | kWantReturn},
};

constexpr DialogTemplate kErrorListDialog = {
    IDD_ERRORLIST,      "查看错误信息", "宋体", 10, 335, 214, kSystemMenu | kToolWindow,
    kErrorListControls,
};

}  // namespace

const platform::DialogTemplate& UploaderDialogTemplate() {
  return kUploaderDialog;
}
const platform::DialogTemplate& AboutDialogTemplate() {
  return kAboutDialog;
}
const platform::DialogTemplate& ErrorListDialogTemplate() {
  return kErrorListDialog;
}
