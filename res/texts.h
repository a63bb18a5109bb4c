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
