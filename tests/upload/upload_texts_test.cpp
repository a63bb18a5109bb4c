// The upload texts: figures in kilobytes and rates, the lightning case, the success ratio,
// names inserted as held (never taken for format directives), and GBK.
#include "upload/upload_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/codepage/codepage.h"
#include "tests/support/active_code_page.h"

namespace {

TEST(FileUploadedText, FiguresInKilobytesSecondsAndRate) {
  const struct {
    long long size;
    long long seconds;
    const char* figures;
  } kCases[] = {
      {500, 0, "文件大小【0KB】\r\n传输时间【0s】\r\n平均速度【比闪电都快】"},
      {1536, 1, "文件大小【1KB】\r\n传输时间【1s】\r\n平均速度【1KB/s】"},
      {10240000, 4, "文件大小【10000KB】\r\n传输时间【4s】\r\n平均速度【2500KB/s】"},
      {5LL << 30, 2, "文件大小【5242880KB】\r\n传输时间【2s】\r\n平均速度【2621440KB/s】"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FileUploadedText("a b.txt", c.size, c.seconds, true),
              std::string("文件“a b.txt”上传成功！\r\n") + c.figures +
                  "\r\n上传文件链接已经放到剪切板中！");
  }
}

// A link the clipboard did not take is not reported as copied.
TEST(FileUploadedText, SaysWhenTheLinkDidNotReachTheClipboard) {
  EXPECT_EQ(FileUploadedText("a", 1536, 1, false),
            "文件“a”上传成功！\r\n文件大小【1KB】\r\n传输时间【1s】\r\n平均速度【1KB/s】"
            "\r\n上传文件链接未能放到剪切板中！");
}

TEST(UploadTexts, NamesAreInsertedNeverInterpreted) {
  EXPECT_EQ(FileUploadingText("%s%d%%.txt"), "文件“%s%d%%.txt”正在上传...");
  EXPECT_EQ(FileFailedEntry("%d"),
            "文件%d上传失败！\r\n\r\n\r\n请检查:\r\n *服务器上是不是有重名文件\r\n *服务器是否允许上传/修改文件");
  EXPECT_EQ(CreateFolderEntry("x"), "创建目录“x”失败：服务器禁止创建目录或该目录已存在！\r\n");
}

// A failure on this side keeps the text that asks about the server and adds the system's
// reason on a line of its own; the entry then ends its line.
TEST(FileFailedText, LocalFailureAddsTheSystemsReasonOnALineOfItsOwn) {
  const std::string reason = std::string("本地错误：") + std::strerror(EACCES);
  EXPECT_EQ(FileFailedText("a b", EACCES), FileFailedText("a b") + "\r\n" + reason);
  EXPECT_EQ(FileFailedEntry("a b", EACCES), FileFailedEntry("a b") + "\r\n" + reason + "\r\n");
  EXPECT_EQ(FileFailedText("a b", 0), FileFailedText("a b"));
}

// What the walk lists instead of sending names its path as held; an unreadable entry says
// the system's reason on the line after it.
TEST(NotSentEntry, NamesThePathAndEndsItsLine) {
  const std::string reason = std::string("\r\n本地错误：") + std::strerror(ENAMETOOLONG);
  const struct {
    NotSent why;
    int error;
    std::string entry;
  } kCases[] = {
      {NotSent::kUnreadable, ENAMETOOLONG, "无法读取“/t/%s 图”！" + reason + "\r\n"},
      {NotSent::kFolderLink, 0, "跳过链接“/t/%s 图”：不跟随指向文件夹的链接！\r\n"},
      {NotSent::kInsideFileLink, 0,
       "跳过链接“/t/%s 图”：所指文件在所选文件夹内，只以原名上传！\r\n"},
      {NotSent::kOutsideFileLink, 0, "跳过链接“/t/%s 图”：所指文件在所选文件夹以外，不上传！\r\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(NotSentEntry(c.why, "/t/%s 图", c.error), c.entry);
}

TEST(FolderSummaryText, AllFourCasesAndTheRatio) {
  UploadStatsRecord failed;
  failed.nFailed = 1;
  failed.nSucceeded = 2;
  failed.nFiles = 3;
  failed.nUploadedBytes = 4096;
  failed.nTotalBytes = 9999;
  UploadStatsRecord ok = failed;
  ok.nFailed = 0;
  ok.nTotalBytes = 8192;
  ok.nUploadedBytes = 8192;
  UploadStatsRecord noFiles;
  noFiles.nFailed = 2;
  const struct {
    const UploadStatsRecord& stats;
    long long seconds;
    const char* text;
  } kCases[] = {
      {failed, 0,
       "文件上传完毕，但传输过程中发生错误，请检查！\r\n成功上传【2】个  上传失败【1】个\r\n"
       "上传文件大小【4KB】  上传时间【0s】\r\n传输速率【比闪电都快】\r\n成功比例【66%】"},
      {failed, 2,
       "文件上传完毕，但传输过程中发生错误，请检查！\r\n成功上传【2】个  上传失败【1】个\r\n"
       "上传文件大小【4KB】  上传时间【2s】\r\n传输速率【2kB/s】\r\n成功比例【66%】"},
      {ok, 0,
       "所有文件上传成功！\r\n成功上传【2】个\r\n上传文件大小【8KB】  上传时间【0s】\r\n"
       "传输速率【比闪电都快】"},
      {ok, 4, "所有文件上传成功！\r\n成功上传【2】个\r\n上传文件大小【8KB】  上传时间【4s】\r\n传输速率【2kB/s】"},
      // No file counted: nothing was left out, and the ratio never divides by zero.
      {noFiles, 1,
       "文件上传完毕，但传输过程中发生错误，请检查！\r\n成功上传【0】个  上传失败【2】个\r\n"
       "上传文件大小【0KB】  上传时间【1s】\r\n传输速率【0kB/s】\r\n成功比例【100%】"},
  };
  for (const auto& c : kCases) EXPECT_EQ(FolderSummaryText(c.stats, c.seconds), c.text);
}

TEST(UploadTexts, CountsAndErrorListNote) {
  UploadStatsRecord stats;
  stats.nFiles = 2;
  stats.nFolders = 2;
  stats.nTotalBytes = 4096;
  EXPECT_EQ(CountedText(stats), "文件计数【2】\r\n文件夹计数【2】\r\n总文件大小【4kB】");
  EXPECT_EQ(ErrorListClosingNote(3),
            "\r\n\r\n★虽然出现了以上3个错误，但是错误都因文件夹已存在引起，所有的文件都上传/更新成功！");
}

TEST(UploadTexts, HeldInTheActiveCodePage) {
  ActiveCodePage gbk(936);
  const std::string gbkName = platform::Utf8ToActive("图片.png");
  const std::string text = FileUploadingText(gbkName);
  EXPECT_EQ(platform::ActiveToUtf8(text), "文件“图片.png”正在上传...");
}

}  // namespace
