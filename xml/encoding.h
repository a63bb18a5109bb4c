// Encoding names, their code pages, and the conversion of a text between two encodings.
// Document text is held in the active code page; files may be in any known encoding.
#pragma once

#include <string>
#include <utility>

#include "platform/codepage/encoding_names.h"
#include "xml/utf_coders.h"

using platform::EncodingNameTable;

// Text held as 32-bit code points. No platform code page: given only to names that begin
// with the upper-case characters "UTF-32".
inline constexpr int Utf32CodePage = 65005;

// Code page of an encoding name: 0 for the empty name (the active code page),
// Utf32CodePage for names starting with "UTF-32", -1 for an unknown or 100-byte name.
int EncodingCodePage(const std::string& name);

// True when both names are known and stand for different code pages. An unknown name never
// differs, so no conversion is ever started for it.
bool EncodingsDiffer(const std::string& first, const std::string& second);

// True for the code pages into which a conversion cannot report lost characters.
bool NoLossReportCodePage(int codePage);

// Bytes per unit of a conversion's result in encoding `name` under the active code page at
// the time: 4 for Utf32CodePage, 2 for UTF-16 (1200), 1 for every byte encoding. A
// destination of toLength units needs toLength times this many bytes.
int EncodingUnitSize(const std::string& name);

// One conversion request. Units follow the encoding: bytes, 16-bit units for UTF-16,
// 32-bit units for Utf32CodePage.
struct TextConverter {
  TextConverter(std::string target, std::string source, const void* data, int length)
      : toEncoding(std::move(target)),
        fromEncoding(std::move(source)),
        fromData(data),
        fromLength(length) {}

  std::string toEncoding;
  std::string fromEncoding;
  const void* fromData;  // not owned
  int fromLength;        // in source units
  int toLength = 0;      // destination capacity before a conversion, result length after it,
                         // in units of EncodingUnitSize(toEncoding)
  int lossFlag = 0;      // non-zero when a character the target lacks became "?"
};

// Converts `converter`'s source into `destination` (capacity in converter.toLength units of
// EncodingUnitSize(toEncoding) bytes: on a UTF-8 system the empty name takes the UTF-8 rows,
// so "UTF-32" from it gives 32-bit units), or only counts when `destination` is null or the
// capacity is 0. `toEncoding`, when given, first replaces the target name. Unknown names stand
// for the active code page. Returns the result length, also stored in converter.toLength; 0
// when the conversion is unsupported or the result does not fit.
int ConvertText(TextConverter& converter, void* destination, const char* toEncoding = nullptr);
