// CXmlDoc side by side with pugixml, tinyxml2 and libxml2 in one run: parse throughput on a
// 50 MiB document of small rows and on 100,000 nested elements, then building a document
// element by element and reading every value back, at three sizes to show the growth; and,
// CXmlDoc alone, a parse of many unended start tags and lone end tags, at three sizes.
// Times and rates are the CPU time of the benchmark thread (the default), which other jobs on
// a shared machine disturb less than the wall clock; the page faults of a parse are in it.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <malloc.h>

#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "bench/xml_corpus.h"
#include "bench/xml_parsers.h"
#include "platform/codepage/codepage.h"
#include "xml/xml_doc.h"

namespace {

// A parse that takes longer than this in the probe counts as hanging.
constexpr int kProbeTimeoutSeconds = 120;

const std::string& RowsText() {
  static const std::string text = xmlbench::RowsDocument();
  return text;
}

const std::string& DeepText() {
  static const std::string text = xmlbench::DeepDocument();
  return text;
}

// Each parser meets each input once in a child process before it is timed; a refusal, a
// crash or a hang is reported as the benchmark's error and the run goes on.
const std::string& ProbeOnce(const xmlbench::Parser& parser, const char* input,
                             const std::string& text) {
  static std::map<std::string, std::string> outcomes;
  const std::string key = std::string(parser.name) + "/" + input;
  auto it = outcomes.find(key);
  if (it == outcomes.end()) {
    it = outcomes.emplace(key, xmlbench::ProbeInChild(parser, text, kProbeTimeoutSeconds)).first;
  }
  return it->second;
}

// Parse and free, each iteration; the input and the parser are the benchmark's arguments.
void BM_Parse(benchmark::State& state, const xmlbench::Parser* parser, const char* input,
              const std::string& (*text)()) {
  const std::string& document = text();
  if (const std::string& failure = ProbeOnce(*parser, input, document); !failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(parser->parse(document, nullptr).ok);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}

// SetText into one document kept from iteration to iteration: its text buffer and index are
// already large enough, so this is the parse without the allocations.
void BM_Parse_CXmlDoc_Reused(benchmark::State& state, const std::string& (*text)()) {
  const std::string& document = text();
  CXmlDoc doc;
  if (!doc.SetText(document.c_str())) {
    state.SkipWithError(("refused: " + doc.GetResult().substr(0, 300)).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(doc.SetText(document.c_str()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}

void RegisterParseBenchmarks() {
  struct Input {
    const char* name;
    const std::string& (*text)();
  };
  for (const Input input : {Input{"rows50MiB", RowsText}, Input{"deep100k", DeepText}}) {
    for (const xmlbench::Parser& parser : xmlbench::Parsers()) {
      const std::string name = std::string("Parse/") + input.name + "/" + parser.name;
      benchmark::RegisterBenchmark(name.c_str(), BM_Parse, &parser, input.name, input.text)
          ->Unit(benchmark::kMillisecond);
    }
    const std::string reused = std::string("Parse/") + input.name + "/CXmlDoc_SetText_reused";
    benchmark::RegisterBenchmark(reused.c_str(), BM_Parse_CXmlDoc_Reused, input.text)
        ->Unit(benchmark::kMillisecond);
  }
}

// The values of the built documents, formatted before any timing starts.
const std::vector<std::string>& Values(int n) {
  static std::map<int, std::vector<std::string>> cache;
  std::vector<std::string>& values = cache[n];
  if (values.empty()) {
    for (int i = 0; i < n; ++i) values.push_back("value " + std::to_string(i));
  }
  return values;
}

// Building: a root and n <Item> children with a text each, and in the second variant also an
// attribute id="i" on each.
void BM_Build_CXmlDoc(benchmark::State& state, bool withAttribute) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string>& values = Values(n);
  for (auto _ : state) {
    CXmlDoc doc;
    doc.SetText(nullptr);
    doc.AddElement("Root");
    for (int i = 0; i < n; ++i) {
      doc.AddChildElement("Item", values[i].c_str());
      if (withAttribute) {
        doc.EnterElement();
        doc.SetAttribute("id", i);
        doc.LeaveElement();
      }
    }
    benchmark::DoNotOptimize(doc.GetText().size());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

void BM_Build_Pugixml(benchmark::State& state, bool withAttribute) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string>& values = Values(n);
  for (auto _ : state) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Root");
    for (int i = 0; i < n; ++i) {
      pugi::xml_node item = root.append_child("Item");
      if (withAttribute) item.append_attribute("id").set_value(i);
      item.text().set(values[i].c_str());
    }
    benchmark::DoNotOptimize(root.last_child());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

// The text CXmlDoc builds for n values; both readers parse this same text.
const std::string& BuiltText(int n) {
  static std::map<int, std::string> cache;
  std::string& text = cache[n];
  if (text.empty()) {
    CXmlDoc doc;
    doc.SetText(nullptr);
    doc.AddElement("Root");
    for (const std::string& value : Values(n)) doc.AddChildElement("Item", value.c_str());
    text = doc.GetText();
  }
  return text;
}

std::size_t ValueBytes(int n) {
  std::size_t sum = 0;
  for (const std::string& value : Values(n)) sum += value.size();
  return sum;
}

void BM_Read_CXmlDoc(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CXmlDoc doc;
  doc.SetText(BuiltText(n).c_str());
  std::size_t sum = 0;
  for (auto _ : state) {
    sum = 0;
    doc.ResetPosition();
    while (doc.FindChildElement("Item")) sum += doc.GetChildText().size();
    benchmark::DoNotOptimize(sum);
  }
  if (sum != ValueBytes(n)) state.SkipWithError("values read back differ from those written");
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

void BM_Read_Pugixml(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& text = BuiltText(n);
  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size());
  std::size_t sum = 0;
  for (auto _ : state) {
    sum = 0;
    for (pugi::xml_node item : doc.child("Root").children("Item")) {
      sum += std::strlen(item.child_value());
    }
    benchmark::DoNotOptimize(sum);
  }
  if (sum != ValueBytes(n)) state.SkipWithError("values read back differ from those written");
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

// N start tags left open, then N end tags that match none of them ("<a>" * N, "</b>" * N):
// each end tag is looked up among all the tags still open. The argument is the text's size.
void BM_Parse_UnendedStartTagsThenLoneEndTags(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)) / 7;
  std::string text;
  for (int i = 0; i < n; ++i) text += "<a>";
  for (int i = 0; i < n; ++i) text += "</b>";
  CXmlDoc doc;
  for (auto _ : state) benchmark::DoNotOptimize(doc.SetText(text.c_str()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetComplexityN(n);
}

// Three sizes, each twice the one before: linear growth doubles the time per step.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(50000)->Arg(100000)->Arg(200000)->ArgName("n");
  b->Complexity(benchmark::oN);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Build_CXmlDoc, values, false)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build_Pugixml, values, false)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build_CXmlDoc, values_and_id, true)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build_Pugixml, values_and_id, true)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_CXmlDoc)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Read_Pugixml)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
// 16, 64 and 256 KiB: each size four times the one before.
BENCHMARK(BM_Parse_UnendedStartTagsThenLoneEndTags)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 256 << 10)
    ->ArgName("bytes")
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // glibc raises its thresholds for returning memory after large blocks are freed, so that a
  // benchmark would find the heap warm or cold depending on what ran before it. Fixed at the
  // defaults, every parse takes its memory from the system, as a program parsing once does.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  // The documents are UTF-8, the code page CXmlDoc then reads them in.
  platform::SetActiveCodePage(platform::kUtf8CodePage);
  xmlInitParser();
  RegisterParseBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
