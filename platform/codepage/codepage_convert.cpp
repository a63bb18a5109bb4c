// Conversions between code pages and UTF-16: UTF-8 by our own codec, the code pages of one
// or two bytes per character by tables read from glibc, the others through iconv itself.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/codepage/codepage.h"
#include "platform/codepage/codepage_table.h"
#include "platform/codepage/iconv_converter.h"
#include "platform/codepage/utf8_codec.h"

namespace platform {
namespace {

// kTable: one or two bytes per character and no shift state, so a lookup table converts it.
// kStream: shift states, sequences of three or more bytes, or combining characters.
enum Shape { kTable, kStream };

struct KnownCodePage {
  int codePage;
  const char* iconvName;
  Shape shape;
};

// The code pages glibc converts with the same character set; the rest are unsupported.
// clang-format off
constexpr KnownCodePage kKnownCodePages[] = {
    {154, "PT154", kTable}, {437, "IBM437", kTable}, {708, "ASMO-708", kTable},
    {737, "CP737", kTable}, {775, "CP775", kTable}, {850, "IBM850", kTable},
    {852, "IBM852", kTable}, {855, "IBM855", kTable}, {857, "IBM857", kTable},
    {858, "IBM858", kTable}, {860, "IBM860", kTable}, {861, "IBM861", kTable},
    {862, "IBM862", kTable}, {863, "IBM863", kTable}, {864, "IBM864", kTable},
    {865, "IBM865", kTable}, {866, "IBM866", kTable}, {869, "IBM869", kTable},
    {874, "CP874", kTable}, {932, "WINDOWS-31J", kTable}, {936, "CP936", kTable},
    {949, "UHC", kTable}, {950, "CP950", kTable}, {1125, "CP1125", kTable},
    {1133, "IBM1133", kTable}, {1200, "UTF-16LE", kStream}, {1201, "UTF-16BE", kStream},
    {1250, "CP1250", kTable}, {1251, "CP1251", kTable}, {1252, "CP1252", kTable},
    {1253, "CP1253", kTable}, {1254, "CP1254", kTable}, {1255, "CP1255", kStream},
    {1256, "CP1256", kTable}, {1257, "CP1257", kTable}, {1258, "CP1258", kStream},
    {1361, "JOHAB", kTable}, {10000, "MACINTOSH", kTable}, {10007, "MAC-CYRILLIC", kTable},
    {10017, "MAC-UK", kTable}, {10029, "MAC-CENTRALEUROPE", kTable}, {10079, "MAC-IS", kTable},
    {12000, "UTF-32LE", kStream}, {12001, "UTF-32BE", kStream}, {20106, "ISO646-DE", kTable},
    {20107, "ISO646-SE", kTable}, {20108, "ISO646-NO", kTable}, {20127, "ANSI_X3.4-1968", kTable},
    {20261, "T.61-8BIT", kStream}, {20269, "ISO_6937", kStream}, {20866, "KOI8-R", kTable},
    {20932, "EUC-JP", kStream}, {20936, "GB2312", kStream}, {20949, "EUC-KR", kStream},
    {21866, "KOI8-U", kTable}, {28591, "ISO-8859-1", kTable}, {28592, "ISO-8859-2", kTable},
    {28593, "ISO-8859-3", kTable}, {28594, "ISO-8859-4", kTable}, {28595, "ISO-8859-5", kTable},
    {28596, "ISO-8859-6", kTable}, {28597, "ISO-8859-7", kTable}, {28598, "ISO-8859-8", kTable},
    {28599, "ISO-8859-9", kTable}, {28603, "ISO-8859-13", kTable}, {28605, "ISO-8859-15", kTable},
    {38598, "ISO-8859-8", kTable}, {50220, "ISO-2022-JP", kStream}, {50221, "ISO-2022-JP", kStream},
    {50222, "ISO-2022-JP", kStream}, {50225, "ISO-2022-KR", kStream},
    {50227, "ISO-2022-CN", kStream}, {51932, "EUC-JP-MS", kStream}, {51936, "EUC-CN", kStream},
    {51949, "EUC-KR", kStream}, {54936, "GB18030", kStream}, {65000, "UTF-7", kStream},
    {65001, "UTF-8", kStream},
};
// clang-format on

const KnownCodePage* FindKnown(int codePage) {
  for (const KnownCodePage& known : kKnownCodePages) {
    if (known.codePage == codePage) return &known;
  }
  return nullptr;
}

// What one thread needs to convert one code page other than UTF-8.
class Converter {
 public:
  explicit Converter(const KnownCodePage& known)
      : m_toWide(detail::kWideName, known.iconvName),
        m_fromWide(known.iconvName, detail::kWideName) {
    if (Usable() && known.shape == kTable) {
      m_table = detail::CodePageTable::Build(m_toWide.Get(), m_fromWide.Get(),
                                             LeadBytesOf(known.codePage));
    }
  }

  bool Usable() const { return m_toWide.Valid() && m_fromWide.Valid(); }
  detail::CodePageTable* Table() const { return m_table.get(); }

  std::int64_t ToWide(const char* in, int length, char16_t* out, int capacity) const {
    if (m_table) {
      return m_table->ToWide(reinterpret_cast<const unsigned char*>(in), length, out, capacity);
    }
    return detail::ToWideByIconv(m_toWide.Get(), in, length, out, capacity);
  }

  std::int64_t FromWide(const char16_t* in, int length, char* out, int capacity,
                        bool* usedDefaultChar) {
    if (m_table) {
      return m_table->FromWide(in, length, reinterpret_cast<unsigned char*>(out), capacity,
                               usedDefaultChar);
    }
    return detail::FromWideByIconv(m_fromWide.Get(), in, length, out, capacity, usedDefaultChar);
  }

 private:
  detail::IconvHandle m_toWide;
  detail::IconvHandle m_fromWide;
  std::unique_ptr<detail::CodePageTable> m_table;  // null: iconv does the work
};

// Descriptors load conversion modules and tables take a moment to read, so each thread
// keeps its converters for its whole life. Returns null for a code page glibc cannot convert.
Converter* ConverterFor(int codePage) {
  thread_local std::map<int, std::unique_ptr<Converter>> cache;
  auto found = cache.find(codePage);
  if (found == cache.end()) {
    const KnownCodePage* known = FindKnown(codePage);
    std::unique_ptr<Converter> opened;
    if (known != nullptr) opened = std::make_unique<Converter>(*known);
    if (opened && !opened->Usable()) opened.reset();
    found = cache.emplace(codePage, std::move(opened)).first;
  }
  return found->second.get();
}

int ResolveCodePage(int codePage) {
  return codePage == kActiveCodePage ? GetACP() : codePage;
}

// A result in the caller's units, or 0 when it does not fit the destination or an int.
int Fit(std::int64_t needed, int capacity) {
  if (needed < 0 || needed > INT_MAX || (capacity > 0 && needed > capacity)) return 0;
  return static_cast<int>(needed);
}

bool BadArguments(const void* source, int sourceLength, const void* destination, int capacity) {
  return sourceLength < 0 || capacity < 0 || (sourceLength > 0 && source == nullptr) ||
         (capacity > 0 && destination == nullptr);
}

detail::CodePageTable* TableFor(int codePage) {
  Converter* converter = codePage == kUtf8CodePage ? nullptr : ConverterFor(codePage);
  return converter != nullptr ? converter->Table() : nullptr;
}

// Through a UTF-16 buffer of one unit per source byte, which every code page but the stateful
// ones fits; those are counted first.
int ThroughUtf16(int from, const char* source, int sourceLength, int to, char* destination,
                 int capacity, bool* usedDefaultChar) {
  int size = sourceLength;
  auto wide = std::make_unique_for_overwrite<char16_t[]>(size);
  int units = MultiByteToWideChar(from, source, sourceLength, wide.get(), size);
  if (units == 0) {
    size = MultiByteToWideChar(from, source, sourceLength, nullptr, 0);
    wide = std::make_unique_for_overwrite<char16_t[]>(size);
    units = MultiByteToWideChar(from, source, sourceLength, wide.get(), size);
  }
  if (units == 0) return 0;
  return WideCharToMultiByte(to, wide.get(), units, destination, capacity, usedDefaultChar);
}

}  // namespace

bool IsConvertibleCodePage(int codePage) {
  const int resolved = ResolveCodePage(codePage);
  return resolved == kUtf8CodePage || ConverterFor(resolved) != nullptr;
}

int MultiByteToWideChar(int codePage, const char* source, int sourceLength, char16_t* destination,
                        int capacity) {
  if (BadArguments(source, sourceLength, destination, capacity)) return 0;
  const int resolved = ResolveCodePage(codePage);
  char16_t* out = capacity > 0 ? destination : nullptr;
  std::int64_t needed = -1;
  if (resolved == kUtf8CodePage) {
    needed = detail::Utf8ToUtf16(reinterpret_cast<const unsigned char*>(source), sourceLength, out,
                                 capacity);
  } else if (Converter* converter = ConverterFor(resolved)) {
    needed = converter->ToWide(source, sourceLength, out, capacity);
  }
  return Fit(needed, capacity);
}

int WideCharToMultiByte(int codePage, const char16_t* source, int sourceLength, char* destination,
                        int capacity, bool* usedDefaultChar) {
  if (usedDefaultChar != nullptr) *usedDefaultChar = false;
  if (BadArguments(source, sourceLength, destination, capacity)) return 0;
  const int resolved = ResolveCodePage(codePage);
  char* out = capacity > 0 ? destination : nullptr;
  std::int64_t needed = -1;
  if (resolved == kUtf8CodePage) {
    needed = detail::Utf16ToUtf8(source, sourceLength, reinterpret_cast<unsigned char*>(out),
                                 capacity, usedDefaultChar);
  } else if (Converter* converter = ConverterFor(resolved)) {
    needed = converter->FromWide(source, sourceLength, out, capacity, usedDefaultChar);
  }
  return Fit(needed, capacity);
}

int MultiByteToMultiByte(int fromCodePage, const char* source, int sourceLength, int toCodePage,
                         char* destination, int capacity, bool* usedDefaultChar) {
  if (usedDefaultChar != nullptr) *usedDefaultChar = false;
  if (BadArguments(source, sourceLength, destination, capacity)) return 0;
  const int from = ResolveCodePage(fromCodePage), to = ResolveCodePage(toCodePage);
  const auto* in = reinterpret_cast<const unsigned char*>(source);
  auto* out = capacity > 0 ? reinterpret_cast<unsigned char*>(destination) : nullptr;
  // UTF-8 to and from the table code pages, the common case, goes without the UTF-16 buffer.
  if (detail::CodePageTable* table = from == kUtf8CodePage ? TableFor(to) : nullptr) {
    return Fit(table->FromUtf8(in, sourceLength, out, capacity, usedDefaultChar), capacity);
  }
  if (detail::CodePageTable* table = to == kUtf8CodePage ? TableFor(from) : nullptr) {
    return Fit(table->ToUtf8(in, sourceLength, out, capacity), capacity);
  }
  return ThroughUtf16(from, source, sourceLength, to, destination, capacity, usedDefaultChar);
}

namespace {

constexpr std::size_t kLongestCharacter = 4;  // UTF-8 and GB18030

// True when `bytes` convert to UTF-16 with no U+FFFD standing for bytes that mean nothing.
bool ConvertsCleanly(std::string_view bytes) {
  char16_t units[kLongestCharacter];
  const int count = MultiByteToWideChar(kActiveCodePage, bytes.data(),
                                        static_cast<int>(bytes.size()), units, kLongestCharacter);
  if (count == 0) return false;
  const std::u16string_view wide(units, static_cast<std::size_t>(count));
  if (wide.find(u'\uFFFD') == std::u16string_view::npos) return true;
  return wide.size() == 1 && bytes == Utf8ToActive("\uFFFD");  // U+FFFD written as itself
}

}  // namespace

// The shortest run of bytes from `at` that converts cleanly is the character there, read as
// the conversions read it: after a bad pair its trail byte is read anew.
std::size_t ValidCharacterLength(std::string_view text, std::size_t at) {
  const std::size_t longest = std::min(kLongestCharacter, text.size() - at);
  for (std::size_t length = CharacterLength(text, at); length <= longest; ++length) {
    if (ConvertsCleanly(text.substr(at, length))) return length;
  }
  return 0;
}

namespace {

std::string Recode(int from, std::string_view text, int to) {
  const int size = static_cast<int>(text.size());
  const int needed = MultiByteToMultiByte(from, text.data(), size, to, nullptr, 0, nullptr);
  std::string out(needed, '\0');
  MultiByteToMultiByte(from, text.data(), size, to, out.data(), needed, nullptr);
  return out;
}

}  // namespace

std::string Utf8ToActive(std::string_view utf8) {
  return Recode(kUtf8CodePage, utf8, kActiveCodePage);
}

std::string ActiveToUtf8(std::string_view active) {
  return Recode(kActiveCodePage, active, kUtf8CodePage);
}

}  // namespace platform
