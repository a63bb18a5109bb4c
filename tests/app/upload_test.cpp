// Uploads from the main window against a real FTP server on 127.0.0.1:21 (each test runs in
// a private network namespace): the files on the server read back byte for byte, the status
// texts, the link on the clipboard, the countdown, and every failure ending without a hang.
#include <limits.h>
#include <sys/stat.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <optional>
#include <vector>

#include "app/notices.h"
#include "config/config_file.h"
#include "config/trusted_keys.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/ftp_server.h"
#include "tests/support/nested_folders.h"
#include "tests/support/permissions_apply.h"
#include "tests/support/tls_certificates.h"
#include "ui/error_list_dlg.h"
#include "upload/connection_pool.h"
#include "upload/trust_texts.h"
#include "upload/upload_stats.h"
#include "upload/upload_texts.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUploadLimitMs = 30000;

class UploadTest : public MainWindowTest {
 protected:
  UploadTest() {
    platform::SetFtpTimeLimitsForTesting(5, 5, 3);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  }
  ~UploadTest() override {
    platform::SetFtpTimeLimitsForTesting(platform::kConnectTimeoutSeconds,
                                         platform::kReplyTimeoutSeconds, platform::kStallSeconds);
  }

  // Server entry 0 points at the test server (or at nothing listening when there is none).
  void Configure(const std::string& directory = FtpServer::kWritable, int fileDelay = 0,
                 int folderDelay = 0) {
    ServerEntry server;
    server.FTPServerName = "test";
    server.FTPServerAddr = FtpServer::kHost;
    server.UserName = m_server ? m_server->User() : "tester";
    server.Password = m_server ? m_server->Password() : "secret";
    server.DefaultDirectory = directory;
    server.HTTPAddr = "www.test";
    UploaderConfig.servers[0] = server;
    UploaderConfig.FileFinishDelayTime = fileDelay;
    UploaderConfig.FolderFinishDelayTime = folderDelay;
    UploaderConfig.ServerNum = 1;
    SaveConfigurationTo(m_folder.Path("VuzeveduRuz.xml"));
  }

  void StartServer(FtpServer::Options options = {}) { m_server.emplace(options); }

  // A local file or folder tree under the test's folder.
  std::string MakeFile(const std::string& relative, const std::string& bytes) {
    const std::string path = m_folder.Path("local/" + relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Starts the program on `path` and waits until the upload has ended (the dialog is no
  // longer busy after its first timer tick).
  void Upload(const std::string& path) {
    g_strUploadPath = path;
    Start();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return !Dialog().HasTimer(CUploaderDlg::kUploadTimer) && !Dialog().IsBusy(); },
        kUploadLimitMs));
  }

  // Uploads `path` as Upload does and returns the kilobyte bar's values seen while the
  // window was busy (timers other than the upload's own still run while it is serviced).
  std::vector<int> UploadWatchingKilobyteBar(const std::string& path) {
    std::vector<int> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (m_dialog && Dialog().IsBusy()) seen.push_back(Bar(IDC_PROGRESS_SIZE)->value());
    });
    poll.start(10);
    Upload(path);
    return seen;
  }
  QProgressBar* Bar(int id) { return qobject_cast<QProgressBar*>(Item(id)); }

  // Uploads `path` as Upload does and, once the kilobyte bar has moved, does `gesture` (the
  // user's request to stop) once.
  void UploadStoppedBy(const std::string& path, const std::function<void()>& gesture) {
    bool done = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (done || !m_dialog || !Dialog().IsBusy() || Bar(IDC_PROGRESS_SIZE)->value() == 0) return;
      done = true;
      gesture();
    });
    poll.start(10);
    Upload(path);
    EXPECT_TRUE(done) << "the upload ended before it could be stopped";
  }
  // The user's three ways of stopping an upload.
  struct StopGesture {
    const char* name;
    std::function<void(UploadTest&)> act;
  };
  static std::vector<StopGesture> StopGestures() {
    return {
        {"Esc", [](UploadTest& t) { QTest::keyClick(&t.Dialog(), Qt::Key_Escape); }},
        {"the close box", [](UploadTest& t) { t.Dialog().close(); }},
        {"关闭", [](UploadTest& t) { QTest::mouseClick(t.Item(IDOK), Qt::LeftButton); }},
    };
  }

  std::string Clipboard() {
    return platform::ActiveToUtf8(platform::FromQString(QGuiApplication::clipboard()->text()));
  }
  bool CountdownRunning() { return Dialog().HasTimer(CUploaderDlg::kCountdownTimer); }

  // True when `list` is exactly `entries` joined in some order (the file system decides
  // the order of a folder's entries).
  static bool IsListOf(const std::string& list, std::vector<std::string> entries) {
    std::size_t total = 0;
    for (const std::string& entry : entries) {
      if (list.find(entry) == std::string::npos) return false;
      total += entry.size();
    }
    return total == list.size();
  }

  std::optional<FtpServer> m_server;
};

TEST_F(UploadTest, SingleFileArrivesWholeAndItsLinkIsOnTheClipboard) {
  // The link's "%", "#", "?" and bytes that are no UTF-8 are percent-encoded, so that it
  // names the file and pastes without U+FFFD.
  const struct {
    const char* name;
    std::string bytes;
    const char* link;
  } kCases[] = {
      {"图片 与 空格.bin", std::string(1536 * 1024 + 7, '\xA5'), "图片 与 空格.bin"},
      {"empty", "", "empty"},
      {"50%off #1?.txt", "x", "50%25off %231%3F.txt"},
      {"\xD6\xD0\xCE\xC4.txt", "gbk", "%D6%D0%CE%C4.txt"},
  };
  StartServer();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.link);
    Configure(FtpServer::kWritable, 2);
    m_quitAfterMs = -1;
    Upload(MakeFile(c.name, c.bytes));
    EXPECT_EQ(m_server->Read(std::string("pub/") + c.name), c.bytes);
    // A name that is no UTF-8 shows as the window shows it.
    const std::string shownName = platform::ActiveToUtf8(c.name);
    EXPECT_EQ(Status().rfind("文件“" + shownName + "”上传成功！\r\n文件大小【", 0), 0u) << Status();
    EXPECT_EQ(Clipboard(), std::string("http://www.test/pub/") + c.link);
    EXPECT_TRUE(CountdownRunning());
  }
}

// --- Servers over TLS ---

// A folder tree reaches a server of a private CA named by SSL_CERT_FILE without a question.
TEST_F(UploadTest, FolderReachesAServerOfAPrivateCaWithoutAQuestion) {
  TlsCertificates certificates;
  const TlsFiles files = certificates.SignedByCa("server");
  setenv("SSL_CERT_FILE", certificates.CaFile().c_str(), 1);
  StartServer({.kind = FtpServer::Kind::kVsftpd, .tlsCert = files.cert, .tlsKey = files.key,
               .tlsRequired = true});
  Configure();
  MakeFile("tree/sub/x.txt", "x");
  Upload(m_folder.Path("local/tree"));
  unsetenv("SSL_CERT_FILE");
  EXPECT_EQ(m_server->Read("pub/tree/sub/x.txt"), "x");
  EXPECT_TRUE(m_boxes.empty());
}

// A self-signed server: asked about once, trusted with Yes (the key kept 0600 beside the
// configuration), then used without a question; another key on the same address is asked
// about as a changed key, and No ends with the connection failure texts.
TEST_F(UploadTest, SelfSignedServerIsTrustedOnFirstUseAndAChangedKeyIsAskedAbout) {
  TlsCertificates certificates;
  const auto startSelfSigned = [&](const std::string& name) {
    const TlsFiles files = certificates.SelfSigned(name);
    m_server.reset();
    StartServer({.kind = FtpServer::Kind::kVsftpd, .tlsCert = files.cert, .tlsKey = files.key,
                 .tlsRequired = true});
    Configure();
  };
  startSelfSigned("first");
  m_boxAnswer = platform::IDYES;
  Upload(MakeFile("a.txt", "a"));
  EXPECT_EQ(m_server->Read("pub/a.txt"), "a");
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].find("127.0.0.1:21"), std::string::npos) << m_boxes[0];
  EXPECT_NE(m_boxes[0].find("的证书无法验证"), std::string::npos) << m_boxes[0];
  struct stat info {};
  ASSERT_EQ(stat(m_folder.Path("TrustedKeys.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  Upload(MakeFile("b.txt", "b"));
  EXPECT_EQ(m_server->Read("pub/b.txt"), "b");
  EXPECT_EQ(m_boxes.size(), 1u);

  startSelfSigned("second");
  m_boxAnswer = platform::IDNO;
  Upload(MakeFile("c.txt", "c"));
  EXPECT_FALSE(m_server->Exists("pub/c.txt"));
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_NE(m_boxes[1].find("不是以前信任的公钥"), std::string::npos) << m_boxes[1];
  EXPECT_EQ(Dialog().GetDlgItemText(IDC_STATUS), NoConnectionText());
  // Enter answers Yes to the first question and No to the one about a changed key.
  EXPECT_EQ(m_boxTypes[0], platform::MB_YESNO | platform::MB_ICONQUESTION);
  EXPECT_EQ(m_boxTypes[1], platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2);
}

TEST_F(UploadTest, DelayZeroQuitsAtOnceWithTheLinkInPlace) {
  StartServer();
  Configure(FtpServer::kWritable, 0);
  Upload(MakeFile("a.txt", "abc"));
  WaitForQuit(1000);
  EXPECT_GE(m_quitAfterMs, 0);
  EXPECT_EQ(Clipboard(), "http://www.test/pub/a.txt");
}

// Each failure leaves its text, no countdown and nothing on the clipboard. A default
// directory that cannot be entered fails the upload: the file is stored nowhere else (the
// login folder holds a file of the same name that must stay as it is).
TEST_F(UploadTest, SingleFileFailuresEndWithTheirText) {
  const auto failed = [] { return FileFailedText("a.txt"); };
  const struct {
    const char* what;
    const char* fault;  // nullptr: no server at all
    std::string password;
    std::string (*status)();
    const char* directory = FtpServer::kWritable;
  } kCases[] = {
      {"nothing listening", nullptr, "secret", NoConnectionText},
      {"wrong password", "none", "wrong", NoConnectionText},
      {"refused upload", "refuse-stor", "", failed},
      {"missing default directory", "none", "", failed, "no/such/dir"},
      {"default directory refused", "refuse-cwd", "", failed},
      {"connection reset at the default directory", "reset-cwd", "", failed},
  };
  const std::string path = MakeFile("a.txt", "abc");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    m_server.reset();
    if (c.fault != nullptr) {
      StartServer({FtpServer::Kind::kPyftpdlib, c.fault, 0});
      std::ofstream(m_server->Root() + "/a.txt") << "old";
    }
    Configure(c.directory);
    if (!c.password.empty()) {
      UploaderConfig.servers[0].Password = c.password;
      SaveConfigurationTo(m_folder.Path("VuzeveduRuz.xml"));
    }
    Upload(path);
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_STATUS), c.status());
    EXPECT_FALSE(CountdownRunning());
    EXPECT_EQ(Clipboard(), "before");
    EXPECT_TRUE(Item(IDOK)->isVisible());
    if (m_server) {
      EXPECT_EQ(m_server->Read("a.txt"), "old");
      EXPECT_FALSE(m_server->Exists("pub/a.txt"));
    }
  }
}

// A failure on this side keeps the text that asks about the server and says the system's
// reason under it (a refusal by the server shows the text alone, above).
TEST_F(UploadTest, LocalFailuresOfAFileSayTheSystemsReason) {
  const struct {
    const char* name;
    int error;
  } kCases[] = {{"fifo", ENOTSUP}, {"locked", EACCES}};
  ASSERT_EQ(chmod(MakeFile("locked", "secret").c_str(), 0), 0);
  ASSERT_EQ(mkfifo(m_folder.Path("local/fifo").c_str(), 0600), 0);
  StartServer();
  Configure();
  const PermissionsApply permissions;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Upload(m_folder.Path(std::string("local/") + c.name));
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_STATUS), FileFailedText(c.name, c.error));
    EXPECT_FALSE(m_server->Exists(std::string("pub/") + c.name));
  }
}

TEST_F(UploadTest, PathNamingNothingFailsAsAFile) {
  StartServer();
  Configure();
  Upload(m_folder.Path("\"quoted path\""));
  EXPECT_EQ(Dialog().GetDlgItemText(IDC_STATUS), FileFailedText("\"quoted path\"", ENOENT));
}

// One file drives the kilobyte bar with its bytes too: a server that stops reading part-way
// leaves the bar between empty and full while the window waits; a whole file fills both bars.
TEST_F(UploadTest, SingleFileBarsRunFromEmptyToFull) {
  constexpr int kFileKilobytes = 32 * 1024;
  const std::string path = MakeFile("big.bin", std::string(kFileKilobytes * 1024, 'b'));
  StartServer({FtpServer::Kind::kPyftpdlib, "stall", 1 << 20});
  Configure();
  const std::vector<int> seen = UploadWatchingKilobyteBar(path);
  const auto partway = [](int kilobytes) { return kilobytes > 0 && kilobytes < kFileKilobytes; };
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), partway))
      << "no value between 0 and " << kFileKilobytes << " among " << seen.size();
  EXPECT_EQ(Bar(IDC_PROGRESS_SIZE)->maximum(), kFileKilobytes);

  m_server.reset();
  StartServer();
  Configure(FtpServer::kWritable, 2);
  Upload(MakeFile("small.bin", std::string(1536, 's')));  // 1.5 KB: the bar counts it as 2
  for (const int id : {IDC_PROGRESS_SIZE, IDC_PROGRESS_FILES}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Bar(id)->value(), id == IDC_PROGRESS_SIZE ? 2 : 1);
    EXPECT_EQ(Bar(id)->maximum(), Bar(id)->value());
  }
}

TEST_F(UploadTest, StalledServerEndsTheTransferWithTheFailureText) {
  StartServer({FtpServer::Kind::kPyftpdlib, "stall", 64 * 1024});
  Configure();
  const std::string path = MakeFile("big.bin", std::string(4 << 20, 'x'));
  Upload(path);  // a stall that were never ended would fail Upload's wait
  EXPECT_EQ(Dialog().GetDlgItemText(IDC_STATUS), FileFailedText("big.bin"));
}

// A tree with an empty subfolder, a hidden file and Chinese names is recreated exactly.
class FolderUploadTest : public UploadTest {
 protected:
  std::string MakeTree() {
    MakeFile("树 根/a.bin", std::string(2048, 'a'));
    MakeFile("树 根/子 目录/.hidden", std::string(2048, 'h'));
    fs::create_directories(m_folder.Path("local/树 根/空"));
    return m_folder.Path("local/树 根");
  }
  // Three folders of files of many sizes (empty, a few bytes, some MiB), and one on top; no
  // two files have the same name.
  static std::string WideTreeFile(int folder, int file) {
    return "宽/d " + std::to_string(folder) + "/f" + std::to_string(folder) + "_" +
           std::to_string(file);
  }
  std::string MakeWideTree() {
    constexpr std::size_t kSizes[] = {0, 1, 1000, 4096, 65536, 3 * 1024 * 1024 + 7, 17, 200000};
    MakeFile("宽/顶.txt", "top");
    for (int folder = 0; folder < 3; ++folder) {
      for (int file = 0; file < 8; ++file) {
        MakeFile(WideTreeFile(folder, file),
                 std::string(kSizes[file], static_cast<char>('a' + folder + file)));
      }
    }
    return m_folder.Path("local/宽");
  }
  bool ErrorListOffered() {
    return Item(IDC_ERROR_LIST)->isVisible() && !Item(IDOK)->isVisible() &&
           !Item(IDCANCEL)->isVisible();
  }

  // What the server holds out of place: everything in its login folder must be the writable
  // folder or stand in it where the local folder has it, a file as a file, a folder as a folder.
  std::vector<std::string> Misplaced() {
    std::vector<std::string> misplaced;
    const fs::path root = m_server->Root();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
      const fs::path remote = entry.path().lexically_relative(root);
      if (remote == FtpServer::kWritable) continue;
      const fs::path relative = remote.lexically_relative(FtpServer::kWritable);
      const fs::path local = m_folder.Path("local") / relative;
      if (*relative.begin() == ".." || !fs::exists(local) ||
          entry.is_directory() != fs::is_directory(local)) {
        misplaced.push_back(remote.string());
      }
    }
    return misplaced;
  }

  long Logins() {
    const std::vector<std::string> commands = m_server->Commands();
    return std::count_if(commands.begin(), commands.end(),
                         [](const std::string& command) { return command.starts_with("USER "); });
  }

  // How often `entry` stands in the error list.
  static long Listed(const std::string& entry) {
    long count = 0;
    for (std::size_t at = g_strErrorList.find(entry); at != std::string::npos;
         at = g_strErrorList.find(entry, at + entry.size())) {
      ++count;
    }
    return count;
  }

  // A server that refuses or drops a change of folder (see ftp_server.py).
  struct FolderFault {
    const char* what;
    const char* fault;
    int cwdsBefore;
    const char* directory = FtpServer::kWritable;
  };
  // At the default directory, and on the first way back up, after `cwdsBeforeWayBack` CWDs.
  static std::vector<FolderFault> FolderFaults(int cwdsBeforeWayBack) {
    return {
        {"missing default directory", "none", 0, "no/such/dir"},
        {"default directory refused", "refuse-cwd", 0},
        {"connection reset at the default directory", "reset-cwd", 0},
        {"way back up refused", "refuse-cwd", cwdsBeforeWayBack},
        {"connection reset on the way back up", "reset-cwd", cwdsBeforeWayBack},
    };
  }
  // One connection: the faults count the commands of every connection together.
  void StartFaultyServer(const FolderFault& fault) {
    m_server.reset();
    StartServer({.fault = fault.fault, .after = fault.cwdsBefore, .maxConnectionsPerAddress = 1});
    Configure(fault.directory);
  }
  // Nothing is out of place, there was one login (the server allows no other), and each file
  // named arrived or is listed.
  void ExpectEachFileStoredOrListed(const std::vector<std::string>& names) {
    EXPECT_EQ(Misplaced(), std::vector<std::string>());
    EXPECT_EQ(Logins(), 1);
    long listed = Listed(ConnectionExpiredEntry());
    for (const std::string& name : names) listed += Listed(FileFailedEntry(name));
    EXPECT_EQ(UploadStats.nSucceeded + listed, static_cast<long>(names.size())) << g_strErrorList;
    EXPECT_TRUE(ErrorListOffered());
  }
};

TEST_F(FolderUploadTest, TreeIsRecreatedAndTheCountdownStarts) {
  StartServer();
  Configure(FtpServer::kWritable, 2, 10);
  Upload(MakeTree());
  EXPECT_EQ(m_server->Read("pub/树 根/a.bin"), std::string(2048, 'a'));
  EXPECT_EQ(m_server->Read("pub/树 根/子 目录/.hidden"), std::string(2048, 'h'));
  EXPECT_TRUE(fs::is_directory(m_server->Root() + "/pub/树 根/空"));
  EXPECT_EQ(UploadStats.nFiles, 2);
  EXPECT_EQ(UploadStats.nFolders, 3);  // the top folder counts
  EXPECT_EQ(UploadStats.nFailed, 0);
  EXPECT_EQ(Status().rfind("所有文件上传成功！\r\n成功上传【2】个\r\n上传文件大小【4KB】", 0), 0u)
      << Status();
  EXPECT_TRUE(CountdownRunning());
  const auto* files = qobject_cast<QProgressBar*>(Item(IDC_PROGRESS_FILES));
  const auto* size = qobject_cast<QProgressBar*>(Item(IDC_PROGRESS_SIZE));
  EXPECT_EQ(files->value(), files->maximum());
  EXPECT_EQ(size->value(), 4);
}

// A second upload finds the top folder there already: it goes into it (never into the
// default directory), replaces the files and lists each subfolder it found existing.
TEST_F(FolderUploadTest, RepeatedUploadsOfTheSameFolder) {
  StartServer();
  Configure();
  const std::string tree = MakeTree();
  Upload(tree);
  for (const char* bytes : {"second", "third"}) {
    SCOPED_TRACE(bytes);
    MakeFile("树 根/a.bin", bytes);
    Upload(tree);
    EXPECT_EQ(m_server->Read("pub/树 根/a.bin"), std::string(bytes));
    EXPECT_EQ(Misplaced(), std::vector<std::string>());
    EXPECT_EQ(UploadStats.nSucceeded, 2);
    EXPECT_TRUE(IsListOf(g_strErrorList, {CreateFolderEntry("子 目录"), CreateFolderEntry("空")}))
        << g_strErrorList;
    EXPECT_TRUE(ErrorListOffered());
  }
}

// A top folder that can be neither created nor entered is listed with every file of the tree;
// nothing goes into the default directory.
TEST_F(FolderUploadTest, RefusedFoldersKeepTheirFilesOutOfTheWrongDirectory) {
  StartServer({FtpServer::Kind::kPyftpdlib, "refuse-mkd", 0});
  Configure();
  Upload(MakeTree());
  EXPECT_EQ(Misplaced(), std::vector<std::string>());
  EXPECT_FALSE(m_server->Exists("pub/a.bin"));
  ASSERT_EQ(g_strErrorList.rfind(CreateFolderEntry("树 根"), 0), 0u) << g_strErrorList;
  EXPECT_TRUE(IsListOf(g_strErrorList.substr(CreateFolderEntry("树 根").size()),
                       {FileFailedEntry("a.bin"), FileFailedEntry(".hidden")}))
      << g_strErrorList;
  EXPECT_TRUE(ErrorListOffered());
}

// Every change of folder is checked: a file is stored in its own folder or listed, whatever
// change the server refuses or drops, and a dropped connection is never logged into again.
// The third CWD after the default directory's and the top folder's is the first way back up.
TEST_F(FolderUploadTest, EveryFileIsStoredInItsOwnFolderOrListed) {
  const std::string tree = MakeTree();
  for (const FolderFault& fault : FolderFaults(3)) {
    SCOPED_TRACE(fault.what);
    StartFaultyServer(fault);
    Upload(tree);
    ExpectEachFileStoredOrListed({"a.bin", ".hidden"});
  }
}

TEST_F(FolderUploadTest, ServerGoneMidUploadEndsWithoutAHang) {
  for (int i = 0; i < 6; ++i) MakeFile("树 根/f" + std::to_string(i), "data");
  StartServer({.fault = "die", .after = 2, .maxConnectionsPerAddress = 1});
  Configure();
  Upload(m_folder.Path("local/树 根"));  // a wait per file left would fail Upload's wait
  EXPECT_EQ(UploadStats.nSucceeded, 2);
  EXPECT_EQ(UploadStats.nFailed, 4);
  EXPECT_TRUE(ErrorListOffered());
}

// Once the connection is lost, the files not yet sent are listed at once as met without a
// connection: no new login, no wait for one per file, in subfolders too.
TEST_F(FolderUploadTest, ConnectionLostMidTreeListsEveryRemainingFile) {
  constexpr int kFiles = 60;
  for (int i = 0; i < kFiles; ++i) {
    MakeFile((i % 2 == 0 ? "树 根/f" : "树 根/子/f") + std::to_string(i), "data");
  }
  for (const char* fault : {"die", "reset-stor"}) {
    SCOPED_TRACE(fault);
    m_server.reset();
    StartServer({.fault = fault, .after = 2, .maxConnectionsPerAddress = 1});
    Configure();
    Upload(m_folder.Path("local/树 根"));
    EXPECT_EQ(UploadStats.nSucceeded, 2);
    EXPECT_EQ(UploadStats.nFailed, kFiles - 2);
    EXPECT_EQ(Listed(ConnectionExpiredEntry()), kFiles - 3);  // the one in flight failed
    EXPECT_EQ(Logins(), 1);
    EXPECT_TRUE(ErrorListOffered());
  }
}

// Within one large file the kilobyte bar follows the bytes sent: a server that stops reading
// part-way leaves the bar between nothing and the whole file while the window waits.
TEST_F(FolderUploadTest, KilobyteBarFollowsTheBytesOfALargeFile) {
  constexpr int kFileKilobytes = 32 * 1024;
  MakeFile("树 根/big.bin", std::string(kFileKilobytes * 1024, 'b'));
  StartServer({FtpServer::Kind::kPyftpdlib, "stall", 1 << 20});
  Configure();
  const std::vector<int> seen = UploadWatchingKilobyteBar(m_folder.Path("local/树 根"));
  const auto partway = [](int kilobytes) { return kilobytes > 0 && kilobytes < kFileKilobytes; };
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), partway))
      << "no value between 0 and " << kFileKilobytes << " among " << seen.size();
  EXPECT_EQ(UploadStats.nFailed, 1);
}

TEST_F(FolderUploadTest, LocalFailuresOfFilesSayTheSystemsReason) {
  const std::string tree = MakeTree();
  ASSERT_EQ(mkfifo((tree + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(chmod(MakeFile("树 根/子 目录/locked", "secret").c_str(), 0), 0);
  StartServer();
  Configure();
  const PermissionsApply permissions;
  Upload(tree);
  EXPECT_EQ(UploadStats.nSucceeded, 2);
  EXPECT_TRUE(IsListOf(g_strErrorList,
                       {FileFailedEntry("fifo", ENOTSUP), FileFailedEntry("locked", EACCES)}))
      << g_strErrorList;
  EXPECT_TRUE(ErrorListOffered());
}

// Whatever cannot be read on this side is listed with its reason, so that the summary of
// success always means that every file arrived; the counting pass counts each such entry
// as a file that did not arrive.
TEST_F(FolderUploadTest, WhatCannotBeReadLocallyIsListedWithItsReason) {
  const std::string tree = MakeTree();
  const std::string sub = tree + "/子 目录";
  fs::create_directories(m_folder.Path("deep"));
  const NestedFolders deep(m_folder.Path("deep"), PATH_MAX - 16);
  std::ofstream(deep.Innermost() + "/a.bin") << "a";
  ASSERT_TRUE(deep.MakeFolder(std::string(32, 'x')));
  const struct {
    const char* what;
    std::string folder, locked, unreadable;
    int error, succeeded;
  } kCases[] = {
      {"top folder that cannot be listed", tree, tree, tree, EACCES, 0},
      {"subfolder that cannot be listed", tree, sub, sub, EACCES, 1},
      {"path longer than the system allows", deep.Innermost(), "",
       deep.Innermost() + "/" + std::string(32, 'x'), ENAMETOOLONG, 1},
  };
  StartServer();
  Configure();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (!c.locked.empty()) chmod(c.locked.c_str(), 0);
    {
      const PermissionsApply permissions;
      Upload(c.folder);
    }
    if (!c.locked.empty()) chmod(c.locked.c_str(), 0755);
    EXPECT_EQ(UploadStats.nSucceeded, c.succeeded);
    EXPECT_EQ(g_strErrorList, NotSentEntry(NotSent::kUnreadable, c.unreadable, c.error));
    EXPECT_EQ(UploadStats.nFiles, UploadStats.nSucceeded + UploadStats.nFailed);
    EXPECT_TRUE(ErrorListOffered());
  }
}

// Links are listed and never followed: nothing outside the chosen folder reaches the server,
// and no file goes more than once, however many links lead to it.
TEST_F(FolderUploadTest, LinksSendNothingFromOutsideAndNoFileTwice) {
  MakeFile("outside/.ssh/id_rsa", "private key");
  MakeFile("outside/notes.txt", "notes");
  MakeFile("树 根/a.bin", "a");
  MakeFile("树 根/r3/f", "f");
  const std::string tree = m_folder.Path("local/树 根");
  const struct {
    std::string link, target;
    NotSent notSent;
  } kLinks[] = {
      {"ssh", "../outside/.ssh", NotSent::kFolderLink},
      {"notes", "../outside/notes.txt", NotSent::kOutsideFileLink},
      {"again", "a.bin", NotSent::kInsideFileLink},
      // Two links to the next level on each level: followed, they send r3/f eight times.
      {"r0/x", "../r1", NotSent::kFolderLink},
      {"r0/y", "../r1", NotSent::kFolderLink},
      {"r1/x", "../r2", NotSent::kFolderLink},
      {"r1/y", "../r2", NotSent::kFolderLink},
      {"r2/x", "../r3", NotSent::kFolderLink},
      {"r2/y", "../r3", NotSent::kFolderLink},
  };
  std::vector<std::string> entries;
  for (const auto& l : kLinks) {
    fs::create_directories(fs::path(tree + "/" + l.link).parent_path());
    fs::create_symlink(l.target, tree + "/" + l.link);
    entries.push_back(NotSentEntry(l.notSent, tree + "/" + l.link, 0));
  }
  StartServer();
  Configure();
  Upload(tree);
  std::vector<std::string> onServer;
  for (const auto& item : fs::recursive_directory_iterator(m_server->Root())) {
    if (!item.is_regular_file()) continue;
    onServer.push_back(item.path().lexically_relative(m_server->Root()));
  }
  std::sort(onServer.begin(), onServer.end());
  EXPECT_EQ(onServer, (std::vector<std::string>{"pub/树 根/a.bin", "pub/树 根/r3/f"}));
  EXPECT_TRUE(IsListOf(g_strErrorList, entries)) << g_strErrorList;
  EXPECT_EQ(UploadStats.nSucceeded, 2);
  EXPECT_EQ(UploadStats.nFiles, UploadStats.nSucceeded + UploadStats.nFailed);
  EXPECT_EQ(UploadStats.nTotalBytes, 2);
  EXPECT_TRUE(ErrorListOffered());
}

TEST_F(FolderUploadTest, NoConnectionListsEveryFile) {
  Configure();
  Upload(MakeTree());
  EXPECT_EQ(g_strErrorList,
            ConnectEntry() + ConnectionExpiredEntry() + ConnectionExpiredEntry());
  EXPECT_TRUE(ErrorListOffered());
}

// A connect that fails over TLS lists the connect entry with what failed and the client
// library's reason on the next line; the files are listed as with no connection.
TEST_F(FolderUploadTest, TlsFailuresSayWhatFailedInTheErrorList) {
  TlsCertificates certificates;
  const TlsFiles first = certificates.SelfSigned("first");
  const TlsFiles second = certificates.SelfSigned("second");
  const struct {
    const char* what;
    const TlsFiles* served;   // nullptr: a server without TLS
    const TlsFiles* trusted;  // the key trusted before; nullptr: none
    const char* line;
  } kCases[] = {
      {"self-signed, not trusted", &first, nullptr, "服务器的证书无法验证，也未获信任："},
      {"another key than the trusted one", &second, &first, "服务器的公钥不是以前信任的公钥："},
      {"a trusted server now without TLS", nullptr, &first, "加密连接（TLS）失败："},
  };
  const std::string tree = MakeTree();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove(TrustedKeysPath());
    if (c.trusted != nullptr) {
      ASSERT_TRUE(TrustKey(TrustedKeysPath(), "127.0.0.1:21", certificates.KeyPin(*c.trusted)));
    }
    m_server.reset();
    StartServer({.kind = FtpServer::Kind::kVsftpd, .tlsCert = c.served ? c.served->cert : "",
                 .tlsKey = c.served ? c.served->key : ""});
    Configure();
    m_boxAnswer = platform::IDNO;
    Upload(tree);
    const std::string list = platform::ActiveToUtf8(g_strErrorList);
    EXPECT_EQ(list.rfind(std::string("上传文件夹时链接FTP服务器失败\r\n") + c.line, 0), 0u) << list;
    EXPECT_EQ(Listed(ConnectionExpiredEntry()), 2) << list;
    EXPECT_EQ(UploadStats.nFailed, 3);
    EXPECT_FALSE(m_server->Exists("pub/树 根"));
  }
}

// --- Several files at once ---

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the server holds under the writable folder: each path with its bytes ("/" for a folder).
std::map<std::string, std::string> ServerTree(const FtpServer& server) {
  std::map<std::string, std::string> tree;
  const fs::path root = fs::path(server.Root()) / FtpServer::kWritable;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    tree[entry.path().lexically_relative(root).string()] =
        entry.is_directory() ? "/" : FileBytes(entry.path());
  }
  return tree;
}

// Files go four at a time on four connections (the server holds the first four STORs until
// all four are under way) and arrive byte for byte, as over one connection.
TEST_F(FolderUploadTest, FilesGoFourAtATimeAndArriveByteForByte) {
  const std::string tree = MakeWideTree();
  StartServer({.maxConnectionsPerAddress = 1});
  Configure();
  Upload(tree);
  const std::map<std::string, std::string> overOne = ServerTree(*m_server);
  const UploadStatsRecord statsOverOne = UploadStats;

  m_server.reset();
  StartServer({.holdStors = ConnectionPool::kMaxConnections});
  Configure(FtpServer::kWritable, 2, 10);
  Upload(tree);
  EXPECT_EQ(m_server->MostStorsAtOnce(), ConnectionPool::kMaxConnections);
  EXPECT_LE(Logins(), ConnectionPool::kMaxConnections);
  EXPECT_EQ(ServerTree(*m_server), overOne);
  EXPECT_EQ(overOne.size(), 1u + 1 + 3 + 3 * 8);
  EXPECT_EQ(UploadStats.nSucceeded, statsOverOne.nSucceeded);
  EXPECT_EQ(UploadStats.nUploadedBytes, statsOverOne.nUploadedBytes);
  EXPECT_EQ(UploadStats.nFailed, 0);
  EXPECT_EQ(g_strErrorList, "");
  EXPECT_TRUE(CountdownRunning());
  const auto* files = qobject_cast<QProgressBar*>(Item(IDC_PROGRESS_FILES));
  EXPECT_EQ(files->value(), files->maximum());
}

// Failures of every kind, met while other files are under way, make the same error list in
// the walk's order, the same counts and the same tree on the server as over one connection:
// files the server refuses (which fail late, a reply away), local files that cannot be sent,
// links the walk lists at once, and on the second upload the folders that exist already.
TEST_F(FolderUploadTest, FailuresAreListedAsOverOneConnection) {
  const std::string tree = MakeWideTree();
  for (int folder = 0; folder < 3; ++folder) {
    const std::string name = "d " + std::to_string(folder);
    MakeFile("宽/" + name + "/refused " + std::to_string(folder), "refused");
    fs::create_directory_symlink(tree + "/d 0", tree + "/" + name + "/link " + std::to_string(folder));
  }
  ASSERT_EQ(mkfifo((tree + "/d 1/fifo").c_str(), 0600), 0);
  ASSERT_EQ(chmod(MakeFile("宽/d 2/locked", "secret").c_str(), 0), 0);
  const PermissionsApply permissions;
  struct Run {
    std::string errors;
    UploadStatsRecord stats;
    std::map<std::string, std::string> server;
  };
  const auto uploadTwice = [&](FtpServer::Options options) {
    m_server.reset();
    StartServer(options);
    Configure();
    std::vector<Run> runs;
    for (int i = 0; i < 2; ++i) {
      Upload(tree);
      runs.push_back({g_strErrorList, UploadStats, ServerTree(*m_server)});
    }
    return runs;
  };
  const std::vector<Run> overOne =
      uploadTwice({.fault = "refuse-named-stor", .maxConnectionsPerAddress = 1});
  // Replies a little late, so that the files under way end in another order than they began.
  const std::vector<Run> atOnce =
      uploadTwice({.fault = "refuse-named-stor", .replyDelayMilliseconds = 10});
  for (std::size_t i = 0; i < overOne.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "first upload" : "second upload");
    EXPECT_EQ(atOnce[i].errors, overOne[i].errors);
    EXPECT_EQ(atOnce[i].stats.nFailed, overOne[i].stats.nFailed);
    EXPECT_EQ(atOnce[i].stats.nSucceeded, overOne[i].stats.nSucceeded);
    EXPECT_EQ(atOnce[i].stats.nUploadedBytes, overOne[i].stats.nUploadedBytes);
    EXPECT_EQ(atOnce[i].server, overOne[i].server);
  }
  EXPECT_EQ(overOne[0].stats.nFailed, 3 + 3 + 2);  // refused, links, the fifo and the locked
  EXPECT_EQ(overOne[1].stats.nFailed, 8 + 3);  // and the three folders that exist
}

// A connection reset in the middle of one file fails that file alone (a small one may have
// arrived whole before the reset, but the client cannot know); the other connections send
// everything else.
TEST_F(FolderUploadTest, AConnectionLostMidFileFailsOnlyItsFile) {
  const std::string tree = MakeWideTree();
  for (int folder = 0; folder < 3; ++folder) {  // an empty file would never be cut off
    MakeFile(WideTreeFile(folder, 0), "not empty");
  }
  StartServer({.fault = "reset-one-stor", .after = 5});
  Configure();
  Upload(tree);
  EXPECT_EQ(UploadStats.nFailed, 1);
  EXPECT_EQ(UploadStats.nSucceeded, UploadStats.nFiles - 1);
  const std::map<std::string, std::string> server = ServerTree(*m_server);
  int listed = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
    if (entry.is_directory()) continue;
    const std::string relative = "宽/" + entry.path().lexically_relative(tree).string();
    if (g_strErrorList == FileFailedEntry(entry.path().filename().string())) {
      ++listed;
      continue;
    }
    const auto held = server.find(relative);
    EXPECT_TRUE(held != server.end() && held->second == FileBytes(entry.path())) << relative;
  }
  EXPECT_EQ(listed, 1) << g_strErrorList;
  EXPECT_TRUE(ErrorListOffered());
}

// A server that allows one connection per address refuses the others: no failure, every
// file over the one connection.
TEST_F(FolderUploadTest, AServerThatAllowsOneConnectionGetsEverythingOverIt) {
  const std::string tree = MakeWideTree();
  StartServer({.maxConnectionsPerAddress = 1});
  Configure(FtpServer::kWritable, 2, 10);
  Upload(tree);
  EXPECT_EQ(Logins(), 1);
  EXPECT_EQ(UploadStats.nFailed, 0);
  EXPECT_EQ(UploadStats.nSucceeded, UploadStats.nFiles);
  EXPECT_EQ(g_strErrorList, "");
  EXPECT_TRUE(CountdownRunning());
}

// The error list opens once, with its header, and the upload-mode buttons come back.
TEST_F(FolderUploadTest, ErrorListShowsTheFailuresUnderTheHeader) {
  StartServer({FtpServer::Kind::kPyftpdlib, "refuse-stor", 0});
  Configure();
  Upload(MakeTree());
  // The window is looked for until it is up: clicking may run events before it opens.
  std::string shown;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&shown, &poll] {
    CErrorListDlg* dialog = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible()) dialog = dialog ? dialog : dynamic_cast<CErrorListDlg*>(window);
    }
    if (dialog == nullptr) return;
    poll.stop();
    shown = dialog->GetDlgItemText(IDC_ERRORLIST_TEXT);
    EXPECT_FALSE(dialog->GetDlgItem(IDC_ERRORLIST_BUTTON)->isVisible());
    dialog->EndDialog(platform::IDCANCEL);
  });
  poll.start(10);
  Click(IDC_ERROR_LIST);
  ASSERT_EQ(shown.rfind(ErrorListHeader(), 0), 0u);
  EXPECT_TRUE(IsListOf(shown.substr(ErrorListHeader().size()),
                       {FileFailedEntry("a.bin"), FileFailedEntry(".hidden")}))
      << shown;
  EXPECT_TRUE(Item(IDOK)->isVisible());
  EXPECT_TRUE(Item(IDCANCEL)->isVisible());
  EXPECT_FALSE(Item(IDC_ERROR_LIST)->isVisible());
}

// A server that reads this many bytes a second takes what the sockets hold within the grace
// a stop gives it, and a file of kLongAtTheSlowPace bytes is still being sent when the user
// stops it.
constexpr long long kSlowPace = 4 << 20;
constexpr long long kLongAtTheSlowPace = 128 << 20;

// "关闭", Esc and the close box stop an upload: the file in flight is cut short and deleted
// from the server, the files not sent are listed, and the failure summary shows. A file stays
// the user's to send again: nothing half-written is left where the server allows DELE.
TEST_F(FolderUploadTest, TheUserStopsAnUploadAndNothingHalfWrittenStays) {
  for (const StopGesture& gesture : StopGestures()) {
    SCOPED_TRACE(gesture.name);
    m_dialog.reset();
    fs::remove_all(m_folder.Path("local"));
    fs::resize_file(MakeFile("站点/big.bin", ""), kLongAtTheSlowPace);
    MakeFile("站点/子/c.txt", "c");
    StartServer({FtpServer::Kind::kPyftpdlib, "slow", kSlowPace});
    Configure();
    UploadStoppedBy(m_folder.Path("local/站点"), [&] { gesture.act(*this); });
    EXPECT_FALSE(m_server->Exists(std::string(FtpServer::kWritable) + "/站点/big.bin"));
    EXPECT_NE(g_strErrorList.find(StoppedEntry("big.bin")), std::string::npos) << g_strErrorList;
    const bool cSent = m_server->Exists(std::string(FtpServer::kWritable) + "/站点/子/c.txt");
    EXPECT_EQ(g_strErrorList.find(StoppedEntry("c.txt")) == std::string::npos, cSent);
    EXPECT_EQ(UploadStats.nSucceeded + UploadStats.nFailed, UploadStats.nFiles);
    EXPECT_TRUE(ErrorListOffered());
    EXPECT_TRUE(Dialog().isVisible()) << "the window stays with its summary";
    m_server.reset();
  }
}

// A server that has stopped reading is left after a short grace instead of the time limit.
TEST_F(UploadTest, AStopEndsAnUploadToAServerThatStalls) {
  platform::SetFtpTimeLimitsForTesting(5, 60, 60);  // the limits alone would outlast the wait
  StartServer({FtpServer::Kind::kPyftpdlib, "stall", 1 << 20});
  Configure();
  UploadStoppedBy(MakeFile("big.bin", std::string(16 << 20, 'b')),
                  [&] { QTest::keyClick(&Dialog(), Qt::Key_Escape); });
  EXPECT_EQ(Dialog().GetDlgItemText(IDC_STATUS), FileFailedText("big.bin"));
  EXPECT_FALSE(CountdownRunning());
}

// Several paths at once, as a file manager passes a selection: one window and one login,
// every file where its own upload would have put it, one summary over all of them, and the
// links of the selected files on the clipboard, one per line.
class SelectionUploadTest : public FolderUploadTest {
 protected:
  // Starts the program on `paths`, one argument each, and waits as Upload does.
  void UploadSelection(const std::vector<std::string>& paths) {
    g_uploadPaths = paths;
    std::string joined;
    for (const std::string& path : paths) joined += (joined.empty() ? "" : " ") + path;
    Upload(joined);
  }
  static std::string LinkOf(const std::string& name) { return "http://www.test/pub/" + name; }
  static constexpr const char* kLinksCopied = "\r\n上传文件链接已经放到剪切板中！";
};

TEST_F(SelectionUploadTest, FilesAndFoldersArriveInOneRun) {
  const std::string first = MakeFile("一 号.txt", "first");
  const std::string tree = MakeTree();
  const std::string second = MakeFile("two.bin", std::string(3000, 't'));
  MakeFile("other/b.txt", "b");
  StartServer();
  Configure(FtpServer::kWritable, 2, 10);
  UploadSelection({first, tree, second, m_folder.Path("local/other")});
  EXPECT_EQ(m_server->Read("pub/一 号.txt"), "first");
  EXPECT_EQ(m_server->Read("pub/树 根/a.bin"), std::string(2048, 'a'));
  EXPECT_EQ(m_server->Read("pub/树 根/子 目录/.hidden"), std::string(2048, 'h'));
  EXPECT_TRUE(fs::is_directory(m_server->Root() + "/pub/树 根/空"));
  EXPECT_EQ(m_server->Read("pub/two.bin"), std::string(3000, 't'));
  EXPECT_EQ(m_server->Read("pub/other/b.txt"), "b");
  EXPECT_EQ(Misplaced(), std::vector<std::string>());
  EXPECT_LE(Logins(), ConnectionPool::kMaxConnections);
  EXPECT_EQ(UploadStats.nFiles, 5);
  EXPECT_EQ(UploadStats.nFolders, 4);  // the two selected and the two below one of them
  EXPECT_EQ(UploadStats.nTotalBytes, 5 + 2 * 2048 + 3000 + 1);
  EXPECT_EQ(UploadStats.nSucceeded, 5);
  EXPECT_EQ(Status().rfind("所有文件上传成功！\r\n成功上传【5】个\r\n上传文件大小【6KB】", 0), 0u)
      << Status();
  EXPECT_TRUE(platform::ActiveToUtf8(g_strFinalMessage).ends_with(kLinksCopied))
      << g_strFinalMessage;
  EXPECT_EQ(Clipboard(), LinkOf("一 号.txt") + "\n" + LinkOf("two.bin"));
  EXPECT_TRUE(CountdownRunning());
}

// A selection of files only closes as a file upload does, one with a folder as a folder
// upload does; links go to the clipboard only for the files selected themselves.
TEST_F(SelectionUploadTest, OnlyFilesCloseAsAFileUploadDoes) {
  const std::string a = MakeFile("a.txt", "a"), b = MakeFile("b.txt", "b");
  const std::string tree = MakeTree();
  MakeFile("other/c.txt", "c");
  MakeFile("another/d.txt", "d");
  const std::string other = m_folder.Path("local/other"), another = m_folder.Path("local/another");
  const struct {
    const char* what;
    std::vector<std::string> paths;
    int countdown;  // FileFinishDelayTime is 0, FolderFinishDelayTime 30
    std::string clipboard;
  } kCases[] = {
      {"files only", {a, b}, 0, LinkOf("a.txt") + "\n" + LinkOf("b.txt")},
      {"a folder among them", {tree, a}, 30, LinkOf("a.txt")},
      {"folders only", {other, another}, 30, "before"},
  };
  StartServer();
  Configure(FtpServer::kWritable, 0, 30);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    UploadSelection(c.paths);
    EXPECT_TRUE(CountdownRunning());
    EXPECT_EQ(g_nCountdown > 0, c.countdown > 0);
    EXPECT_EQ(Clipboard(), c.clipboard);
    EXPECT_EQ(Status().find(kLinksCopied) != std::string::npos, c.clipboard != "before")
        << Status();
  }
}

// What fails on the way is listed in the order of the selection and the rest still goes: a
// path that names nothing, a file and a folder that cannot be read. The links of the files
// that arrived are on the clipboard all the same.
TEST_F(SelectionUploadTest, FailuresOnTheWayAreListedInOrderAndTheRestGoes) {
  const std::string first = MakeFile("first.txt", "1");
  const std::string missing = m_folder.Path("local/no such file");
  const std::string locked = MakeFile("locked", "secret");
  const std::string lockedFolder = m_folder.Path("local/closed");
  MakeFile("closed/inside.txt", "x");
  const std::string tree = MakeTree();
  const std::string last = MakeFile("last.txt", "2");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(chmod(lockedFolder.c_str(), 0), 0);
  StartServer();
  Configure();
  {
    const PermissionsApply permissions;
    UploadSelection({first, missing, locked, lockedFolder, tree, last});
  }
  chmod(lockedFolder.c_str(), 0755);
  EXPECT_EQ(g_strErrorList, NotSentEntry(NotSent::kUnreadable, missing, ENOENT) +
                                FileFailedEntry("locked", EACCES) +
                                NotSentEntry(NotSent::kUnreadable, lockedFolder, EACCES));
  EXPECT_EQ(m_server->Read("pub/first.txt"), "1");
  EXPECT_EQ(m_server->Read("pub/树 根/a.bin"), std::string(2048, 'a'));
  EXPECT_EQ(m_server->Read("pub/last.txt"), "2");
  EXPECT_EQ(UploadStats.nSucceeded, 4);
  EXPECT_EQ(UploadStats.nFailed, 3);
  EXPECT_EQ(UploadStats.nFiles, UploadStats.nSucceeded + UploadStats.nFailed);
  const std::string summary =
      "文件上传完毕，但传输过程中发生错误，请检查！\r\n成功上传【4】个  上传失败【3】个";
  EXPECT_EQ(Status().rfind(summary, 0), 0u) << Status();
  EXPECT_TRUE(Status().ends_with(kLinksCopied)) << Status();
  EXPECT_EQ(Clipboard(), LinkOf("first.txt") + "\n" + LinkOf("last.txt"));
  EXPECT_TRUE(ErrorListOffered());
}

// Every change of folder is checked, the way back to the default directory after each
// selected folder too: a file is stored where it belongs or listed, and the one connection is
// never logged into again. The third CWD, after the default directory's and the folder's, is
// the way back.
TEST_F(SelectionUploadTest, EveryFileIsStoredWhereItBelongsOrListed) {
  MakeFile("夹/in.txt", "in");
  const std::vector<std::string> selection = {m_folder.Path("local/夹"),
                                              MakeFile("after.txt", "after")};
  for (const FolderFault& fault : FolderFaults(2)) {
    SCOPED_TRACE(fault.what);
    StartFaultyServer(fault);
    UploadSelection(selection);
    ExpectEachFileStoredOrListed({"in.txt", "after.txt"});
  }
}

TEST_F(SelectionUploadTest, NoConnectionListsEveryFileOnce) {
  Configure();
  UploadSelection({MakeTree(), MakeFile("a.txt", "a")});
  EXPECT_EQ(g_strErrorList, ConnectEntry() + ConnectionExpiredEntry() + ConnectionExpiredEntry() +
                                ConnectionExpiredEntry());
  EXPECT_EQ(Clipboard(), "before");
  EXPECT_TRUE(ErrorListOffered());
}

// The home folder anywhere in the selection refuses the whole run before any connection.
TEST_F(SelectionUploadTest, HomeFolderInTheSelectionRefusesTheWholeRun) {
  const std::string home = m_home.Path("home");
  fs::create_directories(home);
  StartServer();
  Configure();
  UploadSelection({MakeFile("a.txt", "a"), MakeTree(), home});
  EXPECT_EQ(m_boxes, std::vector<std::string>{platform::ActiveToUtf8(HomeFolderRefusedText(home))});
  EXPECT_EQ(Status(), platform::ActiveToUtf8(HomeFolderRefusedText(home)));
  EXPECT_EQ(Logins(), 0);
  EXPECT_FALSE(m_server->Exists("pub/a.txt"));
}

// A stop in a selection ends the file under way and lists every path after it.
TEST_F(SelectionUploadTest, AStopListsEveryPathAfterTheFileUnderWay) {
  const std::string big = MakeFile("big.bin", "");
  fs::resize_file(big, kLongAtTheSlowPace);
  const std::string tree = MakeTree();
  StartServer({FtpServer::Kind::kPyftpdlib, "slow", kSlowPace});
  Configure();
  g_uploadPaths = {big, tree};
  UploadStoppedBy(big + " " + tree, [&] { QTest::keyClick(&Dialog(), Qt::Key_Escape); });
  EXPECT_FALSE(m_server->Exists("pub/big.bin"));
  EXPECT_FALSE(m_server->Exists("pub/树 根"));
  EXPECT_TRUE(IsListOf(g_strErrorList, {StoppedEntry("big.bin"), StoppedEntry("a.bin"),
                                        StoppedEntry(".hidden")}))
      << g_strErrorList;
  EXPECT_EQ(Clipboard(), "before");
  EXPECT_TRUE(ErrorListOffered());
}

}  // namespace
