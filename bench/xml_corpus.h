// The documents the XML benchmarks parse, generated in memory: nothing is read from files, so
// every run measures the same bytes.
#pragma once

#include <cstddef>
#include <string>

namespace xmlbench {

inline constexpr std::size_t kRowsDocumentSize = std::size_t{50} << 20;
inline constexpr int kDeepLevels = 100000;

// At least `size` bytes of small <item> rows under one root element: three attributes and a
// short text each, with references ("&amp;", "&lt;"), accented Latin and Chinese text among
// the rows, one row per line. The string is reserved at its final size, so generating it
// leaves no larger peak behind than the text itself.
std::string RowsDocument(std::size_t size = kRowsDocumentSize);
// The elements of RowsDocument(size).
std::size_t RowsDocumentElements(std::size_t size = kRowsDocumentSize);

// `levels` nested elements, <a><a>...</a></a>, with no text and no line breaks.
std::string DeepDocument(int levels = kDeepLevels);

}  // namespace xmlbench
