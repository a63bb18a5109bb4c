// The string table: ids and their UTF-8 texts.
#include "res/strings.h"

#include "res/resource.h"

namespace {

struct StringEntry {
  int id;
  const char* text;
};

constexpr StringEntry kStringTable[] = {
    {IDS_ABOUTBOX, "Quillark.exe版权声明"},
};

}  // namespace

const char* LoadResourceString(int id) {
  for (const StringEntry& entry : kStringTable) {
    if (entry.id == id) return entry.text;
  }
  return nullptr;
}
