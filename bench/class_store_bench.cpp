// The context-menu verbs of the settings window's keystrokes, on a real disk (the XDG folders
// point at a temporary folder under $TMPDIR): registering the verbs that are already there
// (a keystroke in the address field) and a rename, removing the verbs of one name and
// registering those of the next (a keystroke in the name field), alone and in one batch.
// Wall-clock times: most of the cost is waiting for fsync, which is not CPU time.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "config/uploader_config.h"
#include "platform/codepage/codepage.h"
#include "platform/desktop/class_store.h"
#include "shell/context_verbs.h"
#include "tests/support/xdg_home.h"

namespace {

const std::string kCommand = "/opt/quillark/quillark %1";

void Name(const char8_t* utf8) {
  UploaderConfig.servers[0].FTPServerName =
      platform::Utf8ToActive(reinterpret_cast<const char*>(utf8));
}

// Every keystroke re-registers the verbs the store already holds.
void BM_RegisterSameVerbs(benchmark::State& state) {
  XdgHome home;
  platform::SetActiveCodePage(platform::kUtf8CodePage);
  Name(u8"我的FTP服务器");
  RegisterContextVerbs(kCommand);
  for (auto _ : state) RegisterContextVerbs(kCommand);
}
BENCHMARK(BM_RegisterSameVerbs)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Every iteration renames: the verbs of one name go and those of the other come.
template <bool kBatched>
void BM_Rename(benchmark::State& state) {
  XdgHome home;
  platform::SetActiveCodePage(platform::kUtf8CodePage);
  const char8_t* names[] = {u8"我的FTP服务器", u8"我的FTP服务器2"};
  Name(names[0]);
  RegisterContextVerbs(kCommand);
  int i = 0;
  for (auto _ : state) {
    std::optional<platform::ClassStoreBatch> batch;  // as the settings window holds it
    if (kBatched) batch.emplace();
    RemoveContextVerbs();
    Name(names[++i % 2]);
    RegisterContextVerbs(kCommand);
  }
}
BENCHMARK(BM_Rename<false>)->Name("BM_Rename")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Rename<true>)
    ->Name("BM_RenameInOneBatch")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
