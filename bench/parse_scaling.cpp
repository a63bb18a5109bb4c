// Parse time and peak memory of CXmlDoc::SetText on texts that once made the parser slow or
// hungry, at one size per process:
//   quillark_parse_scaling <case> <bytes> [repetitions]
// prints "<case> <text bytes> <median ms> <fastest ms> <peak KiB>": the CPU time of each
// parse into a new document (the median and the fastest of the repetitions), and the peak
// resident size the first parse added to the process after the text was made (getrusage;
// one process per size, as the peak only grows). bench/parse_scaling.sh runs every case at
// every size. Exit status 2 on wrong arguments.
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/codepage.h"
#include "xml/xml_doc.h"

namespace {

// A name of 1002 bytes: "a" and 1001 "[", each "[" a place where an end tag's name may stop.
const std::string& LongName() {
  static const std::string name = "a" + std::string(1001, '[');
  return name;
}

// Each maker appends a text of about `bytes` to `text`, whose room is reserved beforehand:
// growing it would leave a peak behind that hides part of the parse's.

// "<r>", then ">" up to `bytes`, then "</r>": every ">" is a text token of its own.
void GreaterThanText(std::size_t bytes, std::string& text) {
  text += "<r>";
  text.append(bytes > 7 ? bytes - 7 : 0, '>');
  text += "</r>";
}

// Start tags of the long name up to `bytes`, then an end tag that closes none of them.
void LongNamesOneEndTag(std::size_t bytes, std::string& text) {
  const std::string tag = "<" + LongName() + ">";
  while (text.size() + tag.size() + 5 <= bytes) text += tag;
  text += "</zz>";
}

// Half the bytes start tags of the long name, half end tags that close none of them but
// share all of it but the last byte ("a", 1000 "[", "x"): each is compared far into names.
void LongNamesManyEndTags(std::size_t bytes, std::string& text) {
  const std::string start = "<" + LongName() + ">";
  const std::string end = "</" + LongName().substr(0, 1001) + "x>";
  while (text.size() + start.size() <= bytes / 2) text += start;
  while (text.size() + end.size() <= bytes) text += end;
}

// Half the bytes "<a>", half "</b>".
void ShortNamesManyEndTags(std::size_t bytes, std::string& text) {
  while (text.size() + 3 <= bytes / 2) text += "<a>";
  while (text.size() + 4 <= bytes) text += "</b>";
}

struct Case {
  const char* name;
  int codePage;
  void (*make)(std::size_t bytes, std::string& text);
};

const Case kCases[] = {
    {"gt_text_65001", platform::kUtf8CodePage, GreaterThanText},
    {"gt_text_936", 936, GreaterThanText},
    {"long_names_one_end_tag", platform::kUtf8CodePage, LongNamesOneEndTag},
    {"long_names_many_end_tags", platform::kUtf8CodePage, LongNamesManyEndTags},
    {"short_names_many_end_tags", platform::kUtf8CodePage, ShortNamesManyEndTags},
};

double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One parse into a new document, freed again; its CPU time in milliseconds.
double ParseOnce(const std::string& text) {
  const double start = CpuMilliseconds();
  {
    CXmlDoc doc;
    doc.SetText(text.c_str());
  }
  return CpuMilliseconds() - start;
}

int Usage() {
  std::fprintf(stderr, "usage: quillark_parse_scaling <case> <bytes> [repetitions]\ncases:");
  for (const Case& c : kCases) std::fprintf(stderr, " %s", c.name);
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return Usage();
  const auto chosen = std::find_if(std::begin(kCases), std::end(kCases), [&](const Case& c) {
    return std::string_view(argv[1]) == c.name;
  });
  const long bytes = std::atol(argv[2]);
  const int repetitions = argc == 4 ? std::atoi(argv[3]) : 5;
  if (chosen == std::end(kCases) || bytes <= 0 || repetitions <= 0) return Usage();
  // As in the other XML benchmarks: every parse takes its memory from the system.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  platform::SetActiveCodePage(chosen->codePage);
  std::string text;
  text.reserve(static_cast<std::size_t>(bytes) + 8);
  chosen->make(static_cast<std::size_t>(bytes), text);
  ParseOnce("<r>></r>");  // the code page's tables and the allocator's first blocks
  const long basePeak = PeakKiB();
  std::vector<double> times{ParseOnce(text)};
  const long peak = PeakKiB() - basePeak;
  while (static_cast<int>(times.size()) < repetitions) times.push_back(ParseOnce(text));
  std::sort(times.begin(), times.end());
  std::printf("%s %zu %.3f %.3f %ld\n", chosen->name, text.size(), times[times.size() / 2],
              times.front(), peak);
  return 0;
}
