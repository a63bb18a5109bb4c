// The context-menu verbs through the class store and the file managers' entries: register,
// rename, register twice, remove, an empty name, a name with "\" and a GBK locale, and the
// settings window's rename inside its own batch.
#include "shell/context_verbs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/uploader_config.h"
#include "platform/codepage/codepage.h"
#include "platform/desktop/class_store.h"
#include "platform/desktop/file_manager_menus.h"
#include "tests/support/active_code_page.h"
#include "tests/support/bytes.h"
#include "tests/support/menu_files.h"
#include "tests/support/xdg_home.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own XDG home, so the store, the scripts and the menu folders start empty.
class ContextVerbs : public ::testing::Test {
 protected:
  // The configuration is global, so it is reset here to keep one test's server name from leaking
  // into the next.
  void SetUp() override { UploaderConfig = UploaderConfigRecord{}; }
  static void Name(const std::string& utf8) {
    // The configuration holds active-code-page bytes, so the UTF-8 test name is converted before
    // it is stored.
    UploaderConfig.servers[0].FTPServerName = platform::Utf8ToActive(utf8);
  }
  // The verbs' keys and values, the active-code-page bytes shown as UTF-8.
  static std::map<std::string, std::string> Store() {
    std::map<std::string, std::string> keys;
    for (const auto& [path, value] : platform::ReadClassStore()) {
      // A key with no value maps to "-", which tells a bare key apart from one whose value is
      // empty.
      keys[platform::ActiveToUtf8(path)] = value ? platform::ActiveToUtf8(*value) : "-";
    }
    return keys;
  }
  // The labels of the Nautilus scripts, which are named by them.
  static std::vector<std::string> Scripts() {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload gives an empty listing when the folder is missing, instead of
    // throwing.
    for (const auto& item : fs::directory_iterator(platform::NautilusScriptsFolder(), error)) {
      names.push_back(item.path().filename().string());
    }
    return names;
  }
  // Counts files across the three menu folders; a missing folder counts as zero.
  static std::size_t Entries() {
    std::size_t count = 0;
    for (const std::string& folder : {platform::DolphinMenusFolder(), platform::NemoActionsFolder(),
                                      platform::SharedActionsFolder()}) {
      std::error_code error;
      for (auto it = fs::directory_iterator(folder, error); it != fs::directory_iterator(); ++it) {
        ++count;
      }
    }
    return count;
  }

  XdgHome m_home;
};

TEST_F(ContextVerbs, ModuleCommandIsThisExecutableAndThePlaceholder) {
  EXPECT_EQ(ModuleCommand(), fs::read_symlink("/proc/self/exe").string() + " %1");
}

TEST_F(ContextVerbs, RegisterRenameTwiceAndRemove) {
  // The test runs under UTF-8 (65001) and GBK (936), so the names must survive each conversion to
  // and from the active code page.
  for (int codePage : {65001, 936}) {
    SCOPED_TRACE(codePage);
    ActiveCodePage active(codePage);
    const std::string command = platform::Utf8ToActive(Utf8(u8"/opt/程序/quillark %1"));
    Name(Utf8(u8"我的FTP服务器"));
    RegisterContextVerbs(command);
    // A second registration must change nothing: the expected map still has one verb under each
    // root.
    RegisterContextVerbs(command);
    // The roots and their shell keys have no value. Each verb key holds the label, which is the
    // prefix plus the server name, and its command subkey holds the command.
    const std::map<std::string, std::string> expected = {
        {"*", "-"},
        {"*\\shell", "-"},
        {Utf8(u8"*\\shell\\上传到我的FTP服务器"), Utf8(u8"上传到我的FTP服务器")},
        {Utf8(u8"*\\shell\\上传到我的FTP服务器\\command"), Utf8(u8"/opt/程序/quillark %1")},
        {"Folder", "-"},
        {"Folder\\shell", "-"},
        {Utf8(u8"Folder\\shell\\上传到我的FTP服务器"), Utf8(u8"上传到我的FTP服务器")},
        {Utf8(u8"Folder\\shell\\上传到我的FTP服务器\\command"), Utf8(u8"/opt/程序/quillark %1")},
    };
    EXPECT_EQ(Store(), expected);
    EXPECT_EQ(Scripts(), std::vector<std::string>{Utf8(u8"上传到我的FTP服务器")});
    // Six entries are one file and one folder entry for each of the three file managers.
    EXPECT_EQ(Entries(), 6u) << "one set: files and folders for three file managers";

    // A rename is a remove under the old name followed by a register under the new one.
    RemoveContextVerbs();  // a rename: the old name goes, the new one comes
    Name(Utf8(u8"我的FTP服务器2"));
    RegisterContextVerbs(command);
    const auto renamed = Store();
    EXPECT_FALSE(renamed.count(Utf8(u8"*\\shell\\上传到我的FTP服务器")));
    EXPECT_EQ(renamed.at(Utf8(u8"Folder\\shell\\上传到我的FTP服务器2")),
              Utf8(u8"上传到我的FTP服务器2"));
    EXPECT_EQ(Scripts(), std::vector<std::string>{Utf8(u8"上传到我的FTP服务器2")});
    EXPECT_EQ(Entries(), 6u);

    RemoveContextVerbs();
    RemoveContextVerbs();  // nothing there: no harm
    // Four keys remain: "*", "Folder" and their two shell keys.
    EXPECT_EQ(Store().size(), 4u) << "only the roots and their shell keys stay";
    EXPECT_TRUE(Scripts().empty());
    EXPECT_EQ(Entries(), 0u);
    // The check passes whether uca.xml remains or not, as long as it holds no action.
    EXPECT_EQ(ReadFile(m_home.Config("Thunar/uca.xml")).find("<action>"), std::string::npos);
  }
}

TEST_F(ContextVerbs, RegisteringTheSameVerbsAgainWritesNothing) {
  Name(Utf8(u8"我的FTP服务器"));
  RegisterContextVerbs("/p %1");
  // Records the inode of every file under the home; identical inodes after the second run mean no
  // file was rewritten or replaced.
  const auto written = Inodes(m_home.Path(""));
  ASSERT_EQ(written.size(), 13u)
      << "store, lock, the records of scripts and of uca.xml's origin, 6 entries, 2 scripts and "
         "uca.xml";
  RegisterContextVerbs("/p %1");
  EXPECT_EQ(Inodes(m_home.Path("")), written);
}

TEST_F(ContextVerbs, SettingsWindowRenamesInOneBatch) {
  // In the batched run, a ClassStoreBatch is opened before the remove and register, so their
  // writes wait until End.
  const auto rename = [](bool batched) {
    Name("a");
    RegisterContextVerbs("/p %1");
    std::optional<platform::ClassStoreBatch> batch;  // the settings window's own
    if (batched) batch.emplace();
    RemoveContextVerbs();
    Name("b");
    RegisterContextVerbs("/p %1");
    if (batched) {
      // Before End, the script on disk still carries the old name "a".
      EXPECT_EQ(Scripts(), std::vector<std::string>{Utf8(u8"上传到a")}) << "not yet written";
      EXPECT_EQ(batch->End(), platform::StoreStatus::kOk);
    }
  };
  rename(false);
  const auto separate = Store();
  const std::string thunar = ReadFile(m_home.Config("Thunar/uca.xml"));
  // The batched run goes in a fresh home, so it starts from nothing just like the unbatched one,
  // and both runs must end in the same state.
  XdgHome other;
  rename(true);
  EXPECT_EQ(Store(), separate);
  EXPECT_EQ(Scripts(), std::vector<std::string>{Utf8(u8"上传到b")});
  EXPECT_EQ(Entries(), 6u);
  EXPECT_EQ(ReadFile(other.Config("Thunar/uca.xml")), thunar);
}

TEST_F(ContextVerbs, EmptyNameGivesThePrefixAlone) {
  // An empty name leaves the prefix alone as the label.
  Name("");
  RegisterContextVerbs("/p %1");
  EXPECT_EQ(Store().at(Utf8(u8"*\\shell\\上传到")), Utf8(u8"上传到"));
  const KeyFile nemo = ParseKeyFile(
      ReadFile(platform::NemoActionsFolder() + "/" + Listing(platform::NemoActionsFolder())[0]));
  EXPECT_EQ(nemo.at("Nemo Action").at("Name"), Utf8(u8"上传到"));
  RemoveContextVerbs();
  Name("x");
  RegisterContextVerbs("/p %1");
  // Only the new script remains after re-registering with "x", so the remove also deleted the
  // prefix-only script.
  EXPECT_EQ(Scripts(), std::vector<std::string>{Utf8(u8"上传到x")});
}

TEST_F(ContextVerbs, NameWithBackslashGivesNestedKeys) {
  // The backslash is the store's path separator, so "上传到a" becomes an intermediate key with no
  // value, and the verb sits below it.
  Name("a\\b");
  RegisterContextVerbs("/p %1");
  const auto keys = Store();
  EXPECT_EQ(keys.at(Utf8(u8"*\\shell\\上传到a")), "-");
  EXPECT_EQ(keys.at(Utf8(u8"*\\shell\\上传到a\\b")), Utf8(u8"上传到a\\b"));
  EXPECT_EQ(keys.at(Utf8(u8"*\\shell\\上传到a\\b\\command")), "/p %1");
  // No file-manager entries are written for a nested verb.
  EXPECT_EQ(Entries(), 0u) << "a verb nested below another key is no menu entry";
  RemoveContextVerbs();
  EXPECT_FALSE(Store().count(Utf8(u8"*\\shell\\上传到a\\b")));
}

}  // namespace
