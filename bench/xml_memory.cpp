// Peak memory of one parser on the 50 MiB rows document, in a process of its own:
//   quillark_xml_memory <parser>
// prints "<parser> <text bytes> <elements> <peak KiB> <held KiB>": the peak resident size
// that the parse added to the process after the text was generated (getrusage), and the
// resident size the parsed document still holds while it is alive (/proc/self/statm).
// Exit status 1 on a refusal.
#include <libxml/parser.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/xml_corpus.h"
#include "bench/xml_parsers.h"
#include "platform/codepage/codepage.h"

namespace {

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int Usage() {
  std::fprintf(stderr, "usage: quillark_xml_memory <parser>\nparsers:");
  for (const xmlbench::Parser& parser : xmlbench::Parsers())
    std::fprintf(stderr, " %s", parser.name);
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const xmlbench::Parser* parser = argc == 2 ? xmlbench::FindParser(argv[1]) : nullptr;
  if (parser == nullptr) return Usage();
  platform::SetActiveCodePage(platform::kUtf8CodePage);
  xmlInitParser();
  const std::string text = xmlbench::RowsDocument();
  const long basePeak = PeakKiB(), baseResident = ResidentKiB();
  long held = 0;
  const xmlbench::ParseOutcome outcome =
      parser->parse(text, [&] { held = ResidentKiB() - baseResident; });
  if (!outcome.ok) {
    std::fprintf(stderr, "%s refused the document: %s\n", parser->name, outcome.error.c_str());
    return 1;
  }
  std::printf("%s %zu %zu %ld %ld\n", parser->name, text.size(), xmlbench::RowsDocumentElements(),
              PeakKiB() - basePeak, held);
  return 0;
}
