// The main window's status and message texts (UTF-8), each kept once. The program holds them
// in the active code page: convert with platform::Utf8ToActive where they are used.
#pragma once

inline constexpr char kStatusReady[] = "就绪。";
inline constexpr char kStatusConfiguring[] =
    "正在进行软件配置：\n* 本程序会实时保存您的操作\n* 请尽量减少服务器名的改动\n"
    "* 配置完成之后，请勿删除程序自动生成的XML配置文件，以防配置数据丢失";
inline constexpr char kWelcomeMessage[] =
    "欢迎您的第一次使用，%s !\n\n即将进行软件配置，请注意：\n\n* 本程序会实时保存您对配置的改动\n"
    "* 请尽量减少服务器名的改动\n* 配置完成之后，请勿删除程序自动生成的XML配置文件，以防配置数据丢失";
inline constexpr char kCountdownFormat[] = "%s\n窗口将在%d秒内自动关闭！";
inline constexpr char kTitleSuffix[] = "-v2.0";

// Configuration mode.
inline constexpr char kDefaultDirPlaceholder[] = "//留空则默认路径为根目录";
inline constexpr char kDelaysRefused[] =
    "文件夹与文件上传成功后窗口消失的时间不能都小于3！\n* 您当前的操作将不能被保存！";
inline constexpr char kBackslashRefused[] = "路径中请用“/”代替“\\”！\n* 您当前的操作将不能被保存！";
inline constexpr char kConfigButtonClosed[] = "软件配置";
inline constexpr char kConfigButtonOpen[] = "关闭配置";

// Saving the settings, and a configuration file the first start must not replace; "%s" is
// filled with a path or the system's reason, in order.
inline constexpr char kSaveFailedStatus[] = "设置未能保存：%s\n* 您的修改仍在窗口中，但尚未保存！";
inline constexpr char kSaveFailedMessage[] =
    "无法保存设置文件：\n%s\n\n原因：%s\n\n您的修改仍在窗口中，但尚未保存。";
inline constexpr char kSavesRefused[] = "原有的设置文件不能被覆盖";
inline constexpr char kConfigUnreadable[] =
    "无法读取设置文件：\n%s\n\n原因：%s\n\n为免丢失其中的设置，本程序不会覆盖它，本次暂用默认设置。";
inline constexpr char kConfigNotKept[] =
    "无法备份原有的设置文件：\n%s\n\n原因：%s\n\n为免丢失其中的设置，本程序不会覆盖它，本次暂用默认设置。";
inline constexpr char kConfigLinkOutside[] =
    "设置文件是一个指向程序文件夹以外的链接：\n%s\n\n为安全起见，本程序不会写入它，本次暂用默认设置。";

// A full uninstall that cannot remove the program (%s: the path, then the reason).
inline constexpr char kProgramNotRemoved[] =
    "无法删除本程序：\n%s\n\n原因：%s\n\n右键菜单和设置已经删除，请用有权限的账户删除本程序。";

// A folder upload refused because it would send the home folder or a folder above it.
inline constexpr char kHomeFolderRefused[] =
    "不能上传主文件夹或其上层文件夹：\n%s\n\n请选中要上传的文件夹本身。";
