// The file managers' entries, read back and run as each file manager would run them: hostile
// program paths, selected names and labels, removal of entries that are gone, the user's own
// entries left alone, and ours brought back by the next registration of the same verbs.
#include "platform/desktop/file_manager_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/class_store.h"
#include "platform/desktop/thunar_actions.h"
#include "tests/support/bytes.h"
#include "tests/support/menu_files.h"
#include "tests/support/xdg_home.h"

namespace {

namespace fs = std::filesystem;

const std::string kHostile = "q'\" $HOME `touch pwned` $(touch pwned) %1 %f %% ;touch pwned\n\\";

std::string XmlUnescape(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, c] : entities) {
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, strlen(entity), c);
  }
  return text;
}

class FileManagerMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = m_home.Path(Utf8(u8"程序 ") + kHostile.substr(0, 30));
    fs::create_directories(folder);
    m_program = folder + "/up load$(touch pwned)";
    WriteStandIn(m_program, Record());
    m_files = m_home.Path("files");
    fs::create_directories(m_files);
  }
  std::string Record() const { return m_home.Path("arguments"); }
  std::string Only(const std::string& folder) const {
    const auto names = Listing(folder);
    EXPECT_EQ(names.size(), 1u) << folder;
    return names.empty() ? "" : folder + "/" + names[0];
  }
  // Runs `command` with /bin/sh in the files folder and returns the arguments recorded.
  std::string RunShell(const std::string& command) {
    fs::remove(Record());
    EXPECT_EQ(RunIn({"/bin/sh", "-c", command}, m_files), 0) << command;
    return ReadFile(Record());
  }
  // Runs `script` in the files folder with the selected `names`, as Nautilus and Caja do.
  std::string RunScript(const std::string& script, const std::vector<std::string>& names) {
    fs::remove(Record());
    std::vector<std::string> argv = {script};
    argv.insert(argv.end(), names.begin(), names.end());
    EXPECT_EQ(RunIn(argv, m_files), 0);
    return ReadFile(Record());
  }
  void ExpectNothingElseRan() {
    for (const auto& item : fs::recursive_directory_iterator(m_home.Path(""))) {
      EXPECT_NE(item.path().filename(), "pwned") << item.path();
    }
  }

  XdgHome m_home;
  std::string m_program, m_files;
};

// Every entry starts the program once, with each selected item as an absolute path of its
// own: every hostile name alone, then all of them selected together. The stand-in program
// records only its last start, so one start per item would leave the last item alone.
TEST_F(FileManagerMenus, EveryEntryStartsTheProgramOnceWithEverySelectedPathWhole) {
  const std::string label = Utf8(u8"上传到") + kHostile;
  ASSERT_TRUE(platform::ExportFileManagerMenus({{false, label, label, m_program + " %1"}}));
  const std::vector<std::string> names = {"plain",          "with blank",    "quote'\"",
                                          "$(touch pwned)", "`touch pwned`", "100% %f %%",
                                          ";touch pwned",   "line\nbreak",   Utf8(u8"中文 名"),
                                          "-dash",          "back\\slash"};
  const KeyFile dolphin = ParseKeyFile(ReadFile(Only(platform::DolphinMenusFolder())));
  const KeyFile shared = ParseKeyFile(ReadFile(Only(platform::SharedActionsFolder())));
  const KeyFile nemo = ParseKeyFile(ReadFile(Only(platform::NemoActionsFolder())));
  EXPECT_EQ(dolphin.at("Desktop Action quillark").at("Name"), label);
  EXPECT_EQ(shared.at("Desktop Entry").at("Name"), label);
  EXPECT_EQ(nemo.at("Nemo Action").at("Name"), label);
  EXPECT_EQ(shared.at("X-Action-Profile p").at("SelectionCount"), ">0");
  EXPECT_EQ(nemo.at("Nemo Action").at("Selection"), "notnone");
  const std::string uca = ReadFile(platform::ThunarActionsPath());
  EXPECT_NE(uca.find("<range></range>"), std::string::npos) << "any number of items";
  const std::size_t open = uca.find("<command>") + 9;
  const std::string thunar = XmlUnescape(uca.substr(open, uca.find("</command>") - open));
  const std::string nautilus = Only(platform::NautilusScriptsFolder());
  const std::string caja = Only(platform::CajaScriptsFolder());
  EXPECT_EQ(fs::path(nautilus).filename(),
            Utf8(u8"上传到") + "q'\" $HOME `touch pwned` $(touch pwned) %1 %f %% ;touch pwned_\\");
  // The commands as each file manager runs them with the selected paths in place of %F.
  const struct {
    const char* what;
    std::string command;
  } kCommands[] = {
      {"Dolphin", dolphin.at("Desktop Action quillark").at("Exec")},
      {"shared actions", shared.at("X-Action-Profile p").at("Exec")},
      {"Nemo", nemo.at("Nemo Action").at("Exec")},
      {"Thunar", thunar},
  };
  std::vector<std::vector<std::string>> selections;
  for (const std::string& name : names) {
    std::ofstream(m_files + "/" + name) << "x";
    selections.push_back({name});
  }
  selections.push_back(names);
  for (const std::vector<std::string>& selection : selections) {
    SCOPED_TRACE(selection.size() == 1 ? selection[0] : "all of them");
    std::vector<std::string> paths;
    std::string expected = std::to_string(selection.size());
    for (const std::string& name : selection) {
      paths.push_back(m_files + "/" + name);
      expected += "\n" + paths.back();
    }
    for (const auto& c : kCommands) {
      EXPECT_EQ(RunShell(ExpandFieldCodes(c.command, "%F", paths)), expected) << c.what;
    }
    EXPECT_EQ(RunScript(nautilus, selection), expected) << "Nautilus";
    EXPECT_EQ(RunScript(caja, selection), expected) << "Caja";
  }
  ExpectNothingElseRan();
}

TEST_F(FileManagerMenus, DesktopValuesPassTheValidator) {
  const std::string label = Utf8(u8"上传到") + kHostile;
  ASSERT_TRUE(platform::ExportFileManagerMenus({{true, label, label, m_program + " %1"}}));
  // Service menus and actions are types the validator does not know: their Name and Exec
  // lines are checked in an application entry, which follows the same rules.
  struct Case {
    std::string file;
    const char* group;
  };
  const Case cases[] = {{Only(platform::DolphinMenusFolder()), "[Desktop Action quillark]"},
                        {Only(platform::SharedActionsFolder()), "[X-Action-Profile p]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadFile(c.file);
    const std::size_t name = bytes.find("\nName="), exec = bytes.find("\nExec=");
    const std::string lines = bytes.substr(name + 1, bytes.find('\n', name + 1) - name) +
                              bytes.substr(exec + 1, bytes.find('\n', exec + 1) - exec);
    const std::string probe = m_home.Path("probe.desktop");
    std::ofstream(probe) << "[Desktop Entry]\nType=Application\n" << lines;
    EXPECT_EQ(RunIn({"/usr/bin/desktop-file-validate", probe}, m_files), 0) << lines;
    EXPECT_NE(
        bytes.find("MimeType=inode/directory;\n") + bytes.find("MimeTypes=inode/directory;\n"),
        2 * std::string::npos);
  }
  EXPECT_EQ(fs::status(Only(platform::DolphinMenusFolder())).permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec)
      << "Dolphin asks before running a service menu that is not executable";
}

TEST_F(FileManagerMenus, ScriptNamesAreSafeFileNames) {
  struct Case {
    std::string label, name;
  };
  const Case cases[] = {{"a/b", Utf8(u8"a∕b")},
                        {".", "_."},
                        {"..", "_.."},
                        {"x\ny\tz", "x_y_z"},
                        {std::string(300, 'l'), std::string(200, 'l')},
                        {"", "_"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::ExportFileManagerMenus({{false, "k", c.label, m_program + " %1"}}));
    EXPECT_EQ(Listing(platform::NautilusScriptsFolder()), std::vector<std::string>{c.name});
  }
}

TEST_F(FileManagerMenus, OnlyOurOwnEntriesAreReplacedOrRemoved) {
  const std::string scripts = platform::NautilusScriptsFolder();
  const std::string services = platform::DolphinMenusFolder();
  fs::create_directories(scripts);
  fs::create_directories(services);
  std::ofstream(scripts + "/mine") << "#!/bin/sh\n";
  std::ofstream(scripts + "/new") << "#!/bin/sh\n# the user's own, with our label\n";
  std::ofstream(services + "/quillark-file-0000000000000000.desktop") << "[Desktop Entry]\n";
  ASSERT_TRUE(platform::ExportFileManagerMenus(
      {{false, "old", "old", m_program + " %1"}, {true, "old", "old", m_program + " %1"}}));
  EXPECT_EQ(Listing(scripts), (std::vector<std::string>{"mine", "new", "old"}));
  EXPECT_EQ(Listing(services).size(), 3u);
  EXPECT_EQ(Listing(platform::NemoActionsFolder()).size(), 2u);
  platform::ExportFileManagerMenus({{false, "new", "new", m_program + " %1"}});
  EXPECT_EQ(Listing(scripts), (std::vector<std::string>{"mine", "new"}));
  EXPECT_EQ(ReadFile(scripts + "/new"), "#!/bin/sh\n# the user's own, with our label\n");
  EXPECT_EQ(Listing(services).size(), 2u);
  ASSERT_TRUE(platform::ExportFileManagerMenus({}));
  EXPECT_EQ(Listing(scripts), (std::vector<std::string>{"mine", "new"}));
  EXPECT_EQ(Listing(services), std::vector<std::string>{"quillark-file-0000000000000000.desktop"});
  for (const std::string& folder : {platform::NemoActionsFolder(), platform::SharedActionsFolder(),
                                    platform::CajaScriptsFolder()}) {
    EXPECT_TRUE(Listing(folder).empty()) << folder;
  }
  EXPECT_EQ(ReadFile(platform::ThunarActionsPath()).find("<action>"), std::string::npos);
}

// A change made to one of our entries behind our back.
struct EntryChange {
  enum Kind { kDelete, kAppend, kReplace, kNotExecutable };
  const char* what;
  std::string path;
  Kind kind;
  std::string text;  // appended, or the whole new content
  bool restored;     // whether the next registration writes the entry back
};

void Apply(const EntryChange& change) {
  switch (change.kind) {
    case EntryChange::kDelete: fs::remove(change.path); break;
    case EntryChange::kAppend: std::ofstream(change.path, std::ios::app) << change.text; break;
    case EntryChange::kReplace: std::ofstream(change.path, std::ios::trunc) << change.text; break;
    case EntryChange::kNotExecutable: fs::permissions(change.path, fs::perms(0644)); break;
  }
}

// What every start does: both verbs written again in one batch, here with the keys and values
// the store already holds.
platform::StoreStatus RegisterVerbs(const std::string& command) {
  platform::ClassStoreBatch batch;
  for (const std::string root : {"*", "Folder"}) {
    const std::pair<std::string, std::string> values[] = {{root + "\\shell\\v", "v"},
                                                          {root + "\\shell\\v\\command", command}};
    for (const auto& [path, value] : values) {
      platform::ClassKey key;
      EXPECT_EQ(platform::CreateClassKey(path, &key), platform::StoreStatus::kOk);
      EXPECT_EQ(platform::SetClassKeyDefault(key, value), platform::StoreStatus::kOk);
    }
  }
  return batch.End();
}

// Entries deleted by the user or dropped by a file manager come back with their bytes and mode
// at the next registration, though the store's keys did not change; a foreign file at our name
// stays, and nothing that matches is written again.
TEST_F(FileManagerMenus, NextRegistrationRestoresOurEntries) {
  ASSERT_EQ(RegisterVerbs(m_program + " %1"), platform::StoreStatus::kOk);
  const std::string home = m_home.Path("");
  const auto written = FileTree(home);
  const auto first = [](const std::string& folder) { return folder + "/" + Listing(folder)[0]; };
  const std::string dolphin = first(platform::DolphinMenusFolder());
  const std::string nemo = first(platform::NemoActionsFolder());
  const std::string nautilus = first(platform::NautilusScriptsFolder());
  const std::string uca = platform::ThunarActionsPath();
  // An entry as an older version wrote it, for one selected item only.
  const auto older = [](const std::string& path, const std::string& now, const std::string& then) {
    std::string text = ReadFile(path);
    for (std::size_t at; (at = text.find(now)) != std::string::npos;)
      text.replace(at, now.size(), then);
    return text;
  };
  using C = EntryChange;
  const EntryChange changes[] = {
      {"Dolphin entry deleted", dolphin, C::kDelete, "", true},
      {"Nemo action deleted", nemo, C::kDelete, "", true},
      {"shared action deleted", first(platform::SharedActionsFolder()), C::kDelete, "", true},
      {"Nautilus script deleted", nautilus, C::kDelete, "", true},
      {"Caja script deleted", first(platform::CajaScriptsFolder()), C::kDelete, "", true},
      {"uca.xml deleted", uca, C::kDelete, "", true},
      {"our Thunar actions taken out", uca, C::kReplace,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n", true},
      {"Dolphin entry edited, our mark kept", dolphin, C::kAppend, "X-Edited=true\n", true},
      {"Dolphin entry no longer executable", dolphin, C::kNotExecutable, "", true},
      {"Dolphin entry of an older version", dolphin, C::kReplace, older(dolphin, " %F", " %f"),
       true},
      {"Thunar action of an older version", uca, C::kReplace,
       older(uca, "<range></range>", "<range>1</range>"), true},
      {"Nautilus script edited, our mark kept", nautilus, C::kAppend, "echo edited\n", true},
      // Last, as it stays: a file at our name without our mark is not ours.
      {"a foreign file at our Nemo action's name", nemo, C::kReplace, "[Nemo Action]\n", false},
  };
  for (const EntryChange& change : changes) {
    SCOPED_TRACE(change.what);
    auto before = Inodes(home);
    Apply(change);
    const auto changed = FileTree(home);
    EXPECT_EQ(RegisterVerbs(m_program + " %1"), platform::StoreStatus::kOk);
    EXPECT_EQ(FileTree(home), change.restored ? written : changed);
    auto after = Inodes(home);
    before.erase(fs::relative(change.path, home).string());
    after.erase(fs::relative(change.path, home).string());
    EXPECT_EQ(after, before) << "what matched was left alone";
  }
}

}  // namespace
