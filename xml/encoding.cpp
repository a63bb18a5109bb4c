// Encoding names to code pages, and text conversion by the rows of one table: the 32-bit
// paths use our own coders, everything else the platform's UTF-16 conversions.
#include "xml/encoding.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/codepage/codepage.h"

namespace {

constexpr int kUtf8 = platform::kUtf8CodePage;
constexpr int kUtf16 = platform::kUtf16LeCodePage;
constexpr int kUnknown = -1;
constexpr int kQuestionMark = 63;

// Where converted units go: the caller's buffer, or nowhere when only counting. A result
// that would not fit the capacity fails as a whole instead of running past the buffer.
template <class Unit>
class UnitWriter {
 public:
  UnitWriter(void* destination, int capacity)
      : m_out(capacity > 0 ? static_cast<Unit*>(destination) : nullptr), m_capacity(capacity) {}
  Unit* Out() { return m_count < m_capacity ? m_out : nullptr; }
  int& Position() { return m_count; }
  int Result() const { return m_out != nullptr && m_count > m_capacity ? 0 : m_count; }

 private:
  Unit* m_out;
  int m_capacity;
  int m_count = 0;
};

// Code points at `data` written with `encode` (EncodeUtf8Char or EncodeUtf16Char).
template <class Unit, class Encode>
int FromCodePoints(const TextConverter& c, void* destination, Encode encode) {
  UnitWriter<Unit> writer(destination, c.toLength);
  const auto* source = static_cast<const std::int32_t*>(c.fromData);
  for (int i = 0; i < c.fromLength; ++i) {
    if (writer.Position() > INT_MAX - 4) return 0;  // the length must stay an int
    // A character is written only while it fits whole; a partial one would overrun.
    int probe = 0;
    encode(source[i], nullptr, probe);
    const bool fits = writer.Out() != nullptr && writer.Position() + probe <= c.toLength;
    encode(source[i], fits ? writer.Out() : nullptr, writer.Position());
  }
  return writer.Result();
}

// Code points decoded from the source with `decode`; an invalid sequence gives "?".
template <class SourceUnit, class Decode>
int ToCodePoints(const TextConverter& c, void* destination, Decode decode) {
  UnitWriter<std::int32_t> writer(destination, c.toLength);
  const auto* cursor = static_cast<const SourceUnit*>(c.fromData);
  const SourceUnit* end = cursor + (c.fromLength > 0 ? c.fromLength : 0);
  while (cursor < end) {
    const int codePoint = decode(cursor, end);
    if (std::int32_t* out = writer.Out()) {
      out[writer.Position()] = codePoint < 0 ? kQuestionMark : codePoint;
    }
    ++writer.Position();
  }
  return writer.Result();
}

int FromUtf16(const TextConverter& c, int to, void* destination, bool* loss) {
  return platform::WideCharToMultiByte(to, static_cast<const char16_t*>(c.fromData), c.fromLength,
                                       static_cast<char*>(destination), c.toLength,
                                       NoLossReportCodePage(to) ? nullptr : loss);
}

// Any byte code page to any other, as through UTF-16 (equal code pages too).
int BetweenByteCodePages(const TextConverter& c, int from, int to, void* destination, bool* loss) {
  return platform::MultiByteToMultiByte(from, static_cast<const char*>(c.fromData), c.fromLength,
                                        to, static_cast<char*>(destination), c.toLength,
                                        NoLossReportCodePage(to) ? nullptr : loss);
}

int Convert(const TextConverter& c, int from, int to, void* destination, bool* loss) {
  if (from == Utf32CodePage) {
    if (to == kUtf8) return FromCodePoints<unsigned char>(c, destination, EncodeUtf8Char);
    if (to == kUtf16) return FromCodePoints<char16_t>(c, destination, EncodeUtf16Char);
    return 0;
  }
  if (from == kUtf16) {
    if (to == Utf32CodePage) return ToCodePoints<char16_t>(c, destination, DecodeUtf16Char);
    return FromUtf16(c, to, destination, loss);
  }
  if (to == kUtf16) {
    return platform::MultiByteToWideChar(from, static_cast<const char*>(c.fromData), c.fromLength,
                                         static_cast<char16_t*>(destination), c.toLength);
  }
  if (to == Utf32CodePage) {
    if (from == kUtf8) return ToCodePoints<unsigned char>(c, destination, DecodeUtf8Char);
    return 0;
  }
  return BetweenByteCodePages(c, from, to, destination, loss);
}

// An unknown name converts as the active code page; the active code page is resolved here so
// that on a UTF-8 system the empty name takes the UTF-8 rows.
int ConversionCodePage(const std::string& name) {
  const int codePage = EncodingCodePage(name);
  return codePage == kUnknown || codePage == 0 ? platform::GetACP() : codePage;
}

}  // namespace

int EncodingCodePage(const std::string& name) {
  if (name.empty()) return 0;
  if (name.compare(0, 6, "UTF-32") == 0) return Utf32CodePage;
  if (name.size() >= 100) return kUnknown;
  std::string lower = name;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return platform::LookupEncodingName(lower);
}

bool EncodingsDiffer(const std::string& first, const std::string& second) {
  int a = EncodingCodePage(first), b = EncodingCodePage(second);
  if (a == kUnknown || b == kUnknown) return false;
  if (a == 0) a = platform::GetACP();
  if (b == 0) b = platform::GetACP();
  return a != b;
}

bool NoLossReportCodePage(int codePage) {
  // Stateful and algorithmic encodings, and UTF-7 and UTF-8, for which the platform's
  // conversion takes no loss report.
  constexpr int kListed[] = {50220, 50221, 50222, 50225, 50227, 50229, 52936, 54936, 65000, 65001};
  const bool iscii = codePage >= 57002 && codePage <= 57011;
  return iscii || std::find(std::begin(kListed), std::end(kListed), codePage) != std::end(kListed);
}

int EncodingUnitSize(const std::string& name) {
  // The same resolution as the conversion's own, so the size matches the row it takes: the
  // empty name is the active code page, always a byte code page.
  switch (ConversionCodePage(name)) {
    case Utf32CodePage: return 4;
    case kUtf16: return 2;
    default: return 1;
  }
}

int ConvertText(TextConverter& converter, void* destination, const char* toEncoding) {
  if (toEncoding != nullptr) converter.toEncoding = toEncoding;
  const int to = ConversionCodePage(converter.toEncoding);
  const int from = ConversionCodePage(converter.fromEncoding);
  converter.lossFlag = 0;
  // Without a destination every path only counts, whatever capacity the record holds.
  if (destination == nullptr) converter.toLength = 0;
  bool loss = false;
  const int length = converter.fromLength > 0 && converter.fromData != nullptr
                         ? Convert(converter, from, to, destination, &loss)
                         : 0;
  converter.lossFlag = loss ? 1 : 0;
  converter.toLength = length;
  return length;
}
