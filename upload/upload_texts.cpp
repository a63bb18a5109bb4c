// The upload texts. Each template is UTF-8 and converted to the active code page before the
// names and numbers go in, so a name is inserted as it is held and never interpreted.
#include "upload/upload_texts.h"

#include <cstring>

#include "platform/codepage/text_template.h"
#include "upload/trust_texts.h"

namespace {

using platform::FormatText;

std::string Number(long long value) {
  return std::to_string(value);
}

long long Kilobytes(long long bytes) {
  return bytes / 1024;
}

long long Rate(long long bytes, long long seconds) {
  return bytes / (seconds * 1024);
}

// A failure on this side is not the server's: its reason goes on a line of its own under
// the text that asks about the server. strerror speaks the locale's language and code page.
std::string LocalReasonLine(int error) {
  return error == 0 ? std::string() : "\r\n" + FormatText("本地错误：%s", {std::strerror(error)});
}

// What the walk does not send, by reason (upload/folder_walk.h says when each applies).
struct NotSentText {
  NotSent why;
  const char* utf8;
};
constexpr NotSentText kNotSentTexts[] = {
    {NotSent::kUnreadable, "无法读取“%s”！"},
    {NotSent::kFolderLink, "跳过链接“%s”：不跟随指向文件夹的链接！"},
    {NotSent::kInsideFileLink, "跳过链接“%s”：所指文件在所选文件夹内，只以原名上传！"},
    {NotSent::kOutsideFileLink, "跳过链接“%s”：所指文件在所选文件夹以外，不上传！"},
};

// The line a TLS failure adds to the connect entry, by what failed.
struct ConnectFailureText {
  platform::ConnectFailure kind;
  const char* utf8;
};
constexpr ConnectFailureText kConnectFailureTexts[] = {
    {platform::ConnectFailure::kTls, "加密连接（TLS）失败：%s"},
    {platform::ConnectFailure::kUntrustedCertificate, "服务器的证书无法验证，也未获信任：%s"},
    {platform::ConnectFailure::kChangedKey, "服务器的公钥不是以前信任的公钥：%s"},
};

}  // namespace

std::string ConnectFailedText() {
  return FormatText(
      "连接失败，请检查：\n* 您计算机的网络连接\n* FTP账户密码是否已经改变\n* 服务器是否工作正常\n"
      "* 服务器域名是否已经发生改变\n* 该账户有效期是否截止\n",
      {});
}

std::string NoConnectionText() {
  return FormatText(
      "连接失败，请检查\n* 您计算机的网络连接\n* 重试的次数是不是达到了极限\n"
      "* 如果不知道如何处理，请重新启动本程序！",
      {});
}

std::string FileUploadingText(const std::string& name) {
  return FormatText("文件“%s”正在上传...", {name});
}

std::string FileUploadedText(const std::string& name, long long sizeBytes, long long seconds,
                             bool linkCopied) {
  const std::string figures =
      seconds == 0
          ? FormatText("文件大小【%dKB】\r\n传输时间【%ds】\r\n平均速度【比闪电都快】",
                   {Number(Kilobytes(sizeBytes)), Number(seconds)})
          : FormatText("文件大小【%dKB】\r\n传输时间【%ds】\r\n平均速度【%dKB/s】",
                   {Number(Kilobytes(sizeBytes)), Number(seconds), Number(Rate(sizeBytes, seconds))});
  return FormatText("文件“%s”上传成功！\r\n", {name}) + figures + LinkCopiedLine(linkCopied);
}

std::string LinkCopiedLine(bool linkCopied) {
  return linkCopied ? FormatText("\r\n上传文件链接已经放到剪切板中！", {})
                    : FormatText("\r\n上传文件链接未能放到剪切板中！", {});
}

std::string FileFailedText(const std::string& name, int localError) {
  const std::string text = FormatText(
      "文件“%s”上传失败！\r\n\r\n请检查:\r\n *服务器上是不是有重名文件\r\n *服务器是否允许上传/修改文件",
      {name});
  return text + LocalReasonLine(localError);
}

std::string CountingText() {
  return FormatText("正在计算传输所需要的时间...", {});
}

std::string CountedText(const UploadStatsRecord& stats) {
  return FormatText("文件计数【%d】\r\n文件夹计数【%d】\r\n总文件大小【%dkB】",
                {Number(stats.nFiles), Number(stats.nFolders), Number(Kilobytes(stats.nTotalBytes))});
}

std::string FolderFileUploadingText(const std::string& name) {
  return FormatText("正在上传文件“%s”...", {name});
}

std::string FolderFileUploadedText(const std::string& name) {
  return FormatText("文件“%s”上传成功！", {name});
}

std::string ConnectEntry(platform::ConnectFailure kind, const std::string& reason) {
  const std::string entry = FormatText("上传文件夹时链接FTP服务器失败\r\n", {});
  for (const ConnectFailureText& text : kConnectFailureTexts) {
    if (text.kind == kind) return entry + FormatText(text.utf8, {ShownField(reason)}) + "\r\n";
  }
  return entry;
}

std::string CreateFolderFailedText(const std::string& name) {
  return FormatText("创建目录“%s”失败：服务器禁止创建目录或该目录已存在！", {name});
}

std::string CreateFolderEntry(const std::string& name) {
  return CreateFolderFailedText(name) + "\r\n";
}

// With a local reason the entry ends its line, so that the next entry does not run on into it.
std::string FileFailedEntry(const std::string& name, int localError) {
  const std::string entry = FormatText(
      "文件%s上传失败！\r\n\r\n\r\n请检查:\r\n *服务器上是不是有重名文件\r\n *服务器是否允许上传/修改文件",
      {name});
  return localError == 0 ? entry : entry + LocalReasonLine(localError) + "\r\n";
}

std::string NotSentEntry(NotSent why, const std::string& path, int error) {
  for (const NotSentText& text : kNotSentTexts) {
    if (text.why == why) return FormatText(text.utf8, {path}) + LocalReasonLine(error) + "\r\n";
  }
  return {};
}

std::string ConnectionExpiredText() {
  return FormatText("FTP连接已经过期！", {});
}

std::string ConnectionExpiredEntry() {
  return FormatText("FTP链接已经过期！\r\n", {});
}

std::string StoppingText() {
  return FormatText("正在停止上传，请稍候...", {});
}

std::string StoppedEntry(const std::string& name) {
  return FormatText("已停止上传，文件“%s”未上传！\r\n", {name});
}

// The success ratio; with no file counted nothing was left out, which counts as all.
std::string FolderSummaryText(const UploadStatsRecord& stats, long long seconds) {
  const std::string elapsed = Number(seconds);
  if (stats.nFailed != 0) {
    const long long ratio =
        stats.nFiles == 0 ? 100 : static_cast<long long>(stats.nSucceeded) * 100 / stats.nFiles;
    const std::string uploadedKb = Number(Kilobytes(stats.nUploadedBytes));
    const std::string failed = Number(stats.nFailed);
    const std::string succeeded = Number(stats.nSucceeded);
    return seconds == 0
               ? FormatText("文件上传完毕，但传输过程中发生错误，请检查！\r\n成功上传【%d】个  上传失败【%d】个\r\n"
                        "上传文件大小【%dKB】  上传时间【%ds】\r\n传输速率【比闪电都快】\r\n成功比例【%d%%】",
                        {succeeded, failed, uploadedKb, elapsed, Number(ratio)})
               : FormatText("文件上传完毕，但传输过程中发生错误，请检查！\r\n成功上传【%d】个  上传失败【%d】个\r\n"
                        "上传文件大小【%dKB】  上传时间【%ds】\r\n传输速率【%dkB/s】\r\n成功比例【%d%%】",
                        {succeeded, failed, uploadedKb, elapsed,
                         Number(Rate(stats.nUploadedBytes, seconds)), Number(ratio)});
  }
  const std::string totalKb = Number(Kilobytes(stats.nTotalBytes));
  return seconds == 0
             ? FormatText("所有文件上传成功！\r\n成功上传【%d】个\r\n上传文件大小【%dKB】  上传时间【%ds】\r\n"
                      "传输速率【比闪电都快】",
                      {Number(stats.nSucceeded), totalKb, elapsed})
             : FormatText("所有文件上传成功！\r\n成功上传【%d】个\r\n上传文件大小【%dKB】  上传时间【%ds】\r\n"
                      "传输速率【%dkB/s】",
                      {Number(stats.nSucceeded), totalKb, elapsed,
                       Number(Rate(stats.nUploadedBytes, seconds))});
}

std::string ErrorListHeader() {
  return FormatText("错误列表如下：\r\n\r\n", {});
}

std::string ErrorListClosingNote(int failures) {
  return FormatText(
      "\r\n\r\n★虽然出现了以上%d个错误，但是错误都因文件夹已存在引起，所有的文件都上传/更新成功！",
      {Number(failures)});
}
