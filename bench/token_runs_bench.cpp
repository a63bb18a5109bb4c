// Scan and parse time of texts made of long runs of what ends, or may end, a token, at sizes
// from 64 KiB to 1 MiB, with Google Benchmark's fit of the time to the size (the "_BigO"
// rows): every shape must come out N, not N^2. The shapes are those that once took, or could take, quadratic time: ">" in
// text, comments, CDATA sections, processing instructions, document type declarations,
// quoted values, error tokens and end tags, under both code pages; and many open tags with
// end tags that close none of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/codepage/codepage.h"
#include "xml/node_scanner.h"
#include "xml/xml_doc.h"

namespace {

struct Run {
  const char* prefix;
  const char* unit;  // repeated to make the text long
  const char* suffix;
};

const Run kRuns[] = {
    {"<r>", ">", "</r>"},                        // text tokens of one ">" each
    {"<r>", "a>", "</r>"},                       //
    {"<r>", " >", "</r>"},                       // whitespace first
    {"<!-- ", "-", "-->"},                       // comments
    {"<!-- ", ">", "-->"},                       //
    {"<!-- ", "->", "-->"},                      //
    {"<![CDATA[", "]]", "]]>"},                  // CDATA sections
    {"<![CDATA[", "]>", "]]>"},                  //
    {"<?p ", "?", "?>"},                         // processing instructions
    {"<?p ", ">", "?>"},                         //
    {"<!DOCTYPE r [", "<!ENTITY e '>'>", "]>"},  // document type declarations
    {"<!DOCTYPE r [", "'\"", "]>"},              //
    {"<!DOCTYPE r [", "<!-- -->", "]>"},         //
    {"<r a='", ">", "'>"},                       // quoted values
    {"<r", " a='>'", ">"},                       //
    {"<r", "=", ">"},                            //
    {"<r", "/", ">"},                            //
    {"< ", "a='>' ", ">"},                       // error tokens
    {"</r", "'", ">"},                           // end tags
};

std::string RunText(const Run& run, std::size_t bytes) {
  std::string text = run.prefix;
  while (text.size() < bytes) text += run.unit;
  return text + run.suffix;
}

// The argument: the text's size.
void BM_ScanTokenRuns(benchmark::State& state, const Run& run, int codePage) {
  platform::SetActiveCodePage(codePage);
  const std::string text = RunText(run, state.range(0));
  for (auto _ : state) {
    NodeScanner scanner(text, 0);
    NodeInfo node;
    while (scanner.NextNode(node) != kNodeEndOfText) {
    }
  }
  state.SetComplexityN(state.range(0));
  state.SetLabel(std::string(run.prefix) + run.unit);
}

// Open tags, then end tags that close none of them, each half of the text: the names of the
// i-th start and end tag.
struct Unmatched {
  const char* what;
  std::string (*start)(const std::string& number);
  std::string (*end)(const std::string& number);
};

const std::string kBrackets(1000, '[');

const Unmatched kUnmatched[] = {
    {"one long name, </zz>", [](const std::string&) { return "a" + kBrackets + "["; },
     [](const std::string&) { return std::string("zz"); }},
    {"long names, long near misses", [](const std::string& n) { return "a" + kBrackets + n; },
     [](const std::string& n) { return "a" + kBrackets + "x" + n; }},
    {"names in rising order", [](const std::string& n) { return "n" + n; },
     [](const std::string& n) { return "m" + n; }},
    {"delimiters", [](const std::string& n) { return "a=" + n + "[" + n + "]"; },
     [](const std::string& n) { return "a=" + n + "[x"; }},
    {"short", [](const std::string&) { return std::string("a"); },
     [](const std::string&) { return std::string("b"); }},
};

std::string UnmatchedText(const Unmatched& shape, std::size_t bytes) {
  auto number = [](int i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", i);
    return std::string(digits);
  };
  std::string starts, ends;
  for (int i = 0; starts.size() < bytes / 2; ++i) starts += "<" + shape.start(number(i)) + ">";
  for (int i = 0; ends.size() < bytes / 2; ++i) ends += "</" + shape.end(number(i)) + ">";
  return starts + ends;
}

// The argument: the text's size.
void BM_ParseUnmatchedEndTags(benchmark::State& state, const Unmatched& shape) {
  platform::SetActiveCodePage(platform::kUtf8CodePage);
  const std::string text = UnmatchedText(shape, state.range(0));
  for (auto _ : state) {
    CXmlDoc doc;
    doc.SetText(text.c_str());
  }
  state.SetComplexityN(state.range(0));
  state.SetLabel(shape.what);
}

}  // namespace

// Each run under each code page, and each shape, is a family of its own: one fit each.
int main(int argc, char** argv) {
  auto sizes = [](benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(4)->Range(64 << 10, 1 << 20);
    b->Complexity(benchmark::oAuto)->Unit(benchmark::kMillisecond);
  };
  for (std::size_t run = 0; run < std::size(kRuns); ++run) {
    for (int codePage : {platform::kUtf8CodePage, 936}) {
      const std::string name = "ScanTokenRuns/" + std::to_string(run) + "/" + std::to_string(codePage);
      sizes(benchmark::RegisterBenchmark(name.c_str(), BM_ScanTokenRuns, kRuns[run], codePage));
    }
  }
  for (std::size_t shape = 0; shape < std::size(kUnmatched); ++shape) {
    const std::string name = "ParseUnmatchedEndTags/" + std::to_string(shape);
    sizes(benchmark::RegisterBenchmark(name.c_str(), BM_ParseUnmatchedEndTags, kUnmatched[shape]));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
