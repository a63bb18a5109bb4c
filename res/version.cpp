// The version block as a constant table, strings in their block order.
#include "res/version.h"

namespace {

constexpr VersionString kVersionStrings[] = {
    {"FileVersion", "2, 0, 0, 0"},
    {"ProductVersion", "2, 0, 0, 0"},
    {"InternalName", "Quillark v2.0"},
    {"PrivateBuild", "Quillark v2.0"},
    {"SpecialBuild", "Quillark v2.0"},
    {"ProductName", "Quillark v2.0"},
    {"OriginalFilename", "Quillark.EXE"},
    {"Comments", "一键上传文件/文件夹到FTP服务器的小工具。"},
    {"FileDescription",
     "一键右键上传的FTP客户端的绿色软件，运行之后自动注册右键菜单，支持无痕卸载。"
     "支持文件/文件夹上传。上传结束后自动将文件链接复制到剪贴板中。"},
    {"CompanyName", kMakerName},
    {"LegalCopyright", kMakerName},
    {"LegalTrademarks", kMakerName},
};

constexpr VersionBlock kVersionBlock = {
    {2, 0, 0, 0}, {2, 0, 0, 0}, 0x0804, 1200, "080404b0", kVersionStrings,
};

}  // namespace

const VersionBlock& ProgramVersion() {
  return kVersionBlock;
}
