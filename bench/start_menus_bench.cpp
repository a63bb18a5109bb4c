// The context-menu verbs as every start registers them, on a real disk (the XDG folders point at
// a temporary folder under $TMPDIR): with the store and every entry already in place, the same
// with the export of the entries skipped (what a start cost when unchanged keys exported
// nothing), and a first start that writes the store and every entry. Wall-clock times: most of
// a first export is waiting for fsync, which is not CPU time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/uploader_config.h"
#include "platform/codepage/codepage.h"
#include "platform/desktop/file_manager_menus.h"
#include "shell/context_verbs.h"
#include "tests/support/xdg_home.h"

// The store's call of the export reaches this function instead (the linker's --wrap, see
// CMakeLists.txt), so that one program can time the registration with and without it.
bool g_skipExport = false;
bool RealExport(const std::vector<platform::MenuVerb>& verbs) asm("__real_" QUILLARK_EXPORT_SYMBOL);
bool WrappedExport(const std::vector<platform::MenuVerb>& verbs) asm(
    "__wrap_" QUILLARK_EXPORT_SYMBOL);
bool WrappedExport(const std::vector<platform::MenuVerb>& verbs) {
  return g_skipExport || RealExport(verbs);
}

namespace {

const std::string kCommand = "/opt/quillark/quillark %1";

void Prepare() {
  platform::SetActiveCodePage(platform::kUtf8CodePage);
  UploaderConfig.servers[0].FTPServerName =
      platform::Utf8ToActive(reinterpret_cast<const char*>(u8"我的FTP服务器"));
}

// A start with the store and every entry in place (6 key files, 2 scripts, uca.xml): with the
// export, each is read and compared and none is written; without it, only the store is read.
template <bool kSkipExport>
void BM_StartInPlace(benchmark::State& state) {
  XdgHome home;
  Prepare();
  RegisterContextVerbs(kCommand);
  g_skipExport = kSkipExport;
  for (auto _ : state) RegisterContextVerbs(kCommand);
  g_skipExport = false;
}
BENCHMARK(BM_StartInPlace<false>)
    ->Name("BM_StartInPlace")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_StartInPlace<true>)
    ->Name("BM_StartInPlaceExportSkipped")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The first start of a user: the store, the record of scripts, 6 key files, 2 scripts,
// uca.xml and the record of what it was made from are all written and synced.
void BM_FirstStart(benchmark::State& state) {
  XdgHome home;
  Prepare();
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* folder : {"data", "config"}) std::filesystem::remove_all(home.Path(folder));
    state.ResumeTiming();
    RegisterContextVerbs(kCommand);
  }
}
BENCHMARK(BM_FirstStart)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
