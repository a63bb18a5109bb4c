// The generated benchmark documents.
#include "bench/xml_corpus.h"

#include <cstdio>
#include <iterator>
#include <string_view>

namespace xmlbench {

namespace {

constexpr const char* kProlog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<items>\n";
constexpr const char* kEpilog = "</items>\n";

// Texts of the rows in turn: plain ASCII, references, accented Latin, Chinese.
constexpr const char* kTexts[] = {
    "some text &amp; more",
    "plain value with a longer tail of ASCII words in it",
    "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65 &lt;menu&gt;",
    "\xE4\xB8\x8A\xE4\xBC\xA0\xE6\x96\x87\xE4\xBB\xB6 report-2026.txt",
};
constexpr const char* kKinds[] = {"file", "folder", "link"};

// One row into `line`; returns its length.
int FormatRow(char (&line)[256], std::size_t row) {
  // snprintf returns the row's length; the longest text and kind keep each row well under the 256
  // bytes of `line`, so none is cut. Row 5, for example, takes kind "link" and the second text.
  return std::snprintf(line, sizeof line, "<item id=\"%zu\" name=\"n%zu\" kind=\"%s\">%s</item>\n",
                       row, row, kKinds[row % std::size(kKinds)], kTexts[row % std::size(kTexts)]);
}

// Calls `emit` with each piece of the document in order.
template <typename Emit>
std::size_t Generate(std::size_t size, Emit emit) {
  const std::string_view epilog = kEpilog;
  std::size_t total = emit(std::string_view(kProlog)), rows = 0;
  char line[256];
  // The loop adds rows only while the rows plus the epilog are still short of `size`, so the
  // document ends at least `size` long and overshoots by less than one row.
  while (total + epilog.size() < size) {
    total += emit(std::string_view(line, FormatRow(line, rows++)));
  }
  emit(epilog);
  return rows;
}

}  // namespace

std::string RowsDocument(std::size_t size) {
  std::size_t length = 0;
  // This first pass only measures, so the reserve below is the exact final length and the second
  // pass never regrows the string.
  Generate(size, [&](std::string_view piece) { return length += piece.size(), piece.size(); });
  std::string text;
  text.reserve(length);
  Generate(size, [&](std::string_view piece) { return text += piece, piece.size(); });
  return text;
}

std::size_t RowsDocumentElements(std::size_t size) {
  // The 1 counts the <items> root.
  return 1 + Generate(size, [](std::string_view piece) { return piece.size(); });
}

std::string DeepDocument(int levels) {
  std::string text;
  // Each level takes 7 bytes, "<a>" and "</a>".
  text.reserve(static_cast<std::size_t>(levels) * 7);
  for (int i = 0; i < levels; ++i) text += "<a>";
  for (int i = 0; i < levels; ++i) text += "</a>";
  return text;
}

}  // namespace xmlbench
