// Loading and saving a 50 MiB UTF-8 file with Chinese text, side by side with pugixml's
// load_file and save_file. Under code page 936 loading converts the text to GBK and saving
// converts it back; under 65001 neither converts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <pugixml.hpp>
#include <string>

#include "platform/codepage/codepage.h"
#include "xml/xml_doc.h"

namespace {

// A configuration-like document: many small elements with attributes and Chinese text.
const std::string& Document() {
  static const std::string text = [] {
    std::string out = "<records>\r\n";
    for (int i = 0; out.size() < (50u << 20); ++i) {
      out += "<record id=\"" + std::to_string(i) + "\" kind=\"文件\"><name>上传到我的FTP服务器 " +
             std::to_string(i) + "</name><path>/var/www/图片/" + std::to_string(i) +
             ".png</path></record>\r\n";
    }
    return out + "</records>\r\n";
  }();
  return text;
}

// The document written once to a file beside the others of this run.
const std::string& DocumentFile() {
  static const std::string path = [] {
    const std::string file = "/tmp/quillark-bench-" + std::to_string(getpid()) + ".xml";
    std::ofstream(file, std::ios::binary) << Document();
    std::atexit(
        [] { std::remove(("/tmp/quillark-bench-" + std::to_string(getpid()) + ".xml").c_str()); });
    return file;
  }();
  return path;
}

std::string OutputFile() {
  return "/tmp/quillark-bench-out-" + std::to_string(getpid()) + ".xml";
}

void BM_LoadFile(benchmark::State& state) {
  platform::SetActiveCodePage(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CXmlDoc doc;
    benchmark::DoNotOptimize(doc.LoadFile(DocumentFile().c_str()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Document().size()));
}
BENCHMARK(BM_LoadFile)->Arg(65001)->Arg(936)->Unit(benchmark::kMillisecond);

void BM_SaveFile(benchmark::State& state) {
  platform::SetActiveCodePage(static_cast<int>(state.range(0)));
  CXmlDoc doc;
  doc.LoadFile(DocumentFile().c_str());  // the text in the active code page
  for (auto _ : state) benchmark::DoNotOptimize(doc.SaveFile(OutputFile().c_str()));
  std::remove(OutputFile().c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Document().size()));
}
BENCHMARK(BM_SaveFile)->Arg(65001)->Arg(936)->Unit(benchmark::kMillisecond);

void BM_Pugixml_LoadFile(benchmark::State& state) {
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_file(DocumentFile().c_str()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Document().size()));
}
BENCHMARK(BM_Pugixml_LoadFile)->Unit(benchmark::kMillisecond);

void BM_Pugixml_SaveFile(benchmark::State& state) {
  pugi::xml_document doc;
  doc.load_file(DocumentFile().c_str());
  for (auto _ : state) {
    benchmark::DoNotOptimize(doc.save_file(OutputFile().c_str(), "", pugi::format_raw));
  }
  std::remove(OutputFile().c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Document().size()));
}
BENCHMARK(BM_Pugixml_SaveFile)->Unit(benchmark::kMillisecond);

}  // namespace
