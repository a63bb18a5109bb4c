// The verbs in the class store. The fixed texts are UTF-8 here and held in the active code
// page, as the server name is, because key names are active-code-page bytes.
#include "shell/context_verbs.h"

#include "config/uploader_config.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/module_path.h"
#include "platform/desktop/class_store.h"

namespace {

constexpr const char* kRoots[] = {"*", "Folder"};
constexpr const char8_t kLabelPrefix[] = u8"上传到";

std::string LabelPrefix() {
  return platform::Utf8ToActive(reinterpret_cast<const char*>(kLabelPrefix));
}

std::string VerbName() {
  return LabelPrefix() + UploaderConfig.servers[0].FTPServerName;
}

// Creates or opens `path` and sets its default value; results are not examined.
void WriteKey(const std::string& path, const std::string& value) {
  platform::ClassKey key;
  if (platform::CreateClassKey(path, &key) == platform::StoreStatus::kBadPath) return;
  platform::SetClassKeyDefault(key, value);
  platform::CloseClassKey(&key);
}

// Opens `path` and deletes its subkey `name`; results are not examined.
void DeleteSubkey(const std::string& path, const std::string& name) {
  platform::ClassKey key;
  if (platform::OpenClassKey(path, &key) != platform::StoreStatus::kOk) return;
  platform::DeleteClassSubkey(key, name);
  platform::CloseClassKey(&key);
}

}  // namespace

std::string ModuleCommand() {
  return platform::GetModuleFileName() + " %1";
}

// Each function is one batch: the store is written and the menus exported once, when
// something changed, or by the caller's own batch when it holds one.
void RegisterContextVerbs(const std::string& command) {
  const platform::ClassStoreBatch batch;
  const std::string verb = VerbName();
  for (const char* root : kRoots) {
    const std::string verbKey = std::string(root) + "\\shell\\" + verb;
    WriteKey(verbKey, verb);
    WriteKey(verbKey + "\\command", command);
  }
}

void RemoveContextVerbs() {
  const platform::ClassStoreBatch batch;
  const std::string verb = VerbName();
  for (const char* root : kRoots) {
    const std::string shellKey = std::string(root) + "\\shell";
    DeleteSubkey(shellKey + "\\" + verb, "command");
    DeleteSubkey(shellKey, verb);
  }
}
