// Conversions between code pages and UTF-16: UTF-8 by our own codec, every other code page
// through glibc's iconv, with counting, "?" for characters a code page lacks and U+FFFD for
// invalid input.
#include <errno.h>
#include <iconv.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/codepage.h"
#include "platform/utf8_codec.h"

namespace platform {
namespace {

struct IconvName {
  int codePage;
  const char* name;
};

// The code pages glibc converts with the same character set; the rest are unsupported.
// clang-format off
constexpr IconvName kIconvNames[] = {
    {154, "PT154"}, {437, "IBM437"}, {708, "ASMO-708"}, {737, "CP737"}, {775, "CP775"},
    {850, "IBM850"}, {852, "IBM852"}, {855, "IBM855"}, {857, "IBM857"}, {858, "IBM858"},
    {860, "IBM860"}, {861, "IBM861"}, {862, "IBM862"}, {863, "IBM863"}, {864, "IBM864"},
    {865, "IBM865"}, {866, "IBM866"}, {869, "IBM869"}, {874, "CP874"},
    {932, "WINDOWS-31J"}, {936, "CP936"}, {949, "UHC"}, {950, "CP950"},
    {1125, "CP1125"}, {1133, "IBM1133"}, {1200, "UTF-16LE"}, {1201, "UTF-16BE"},
    {1250, "CP1250"}, {1251, "CP1251"}, {1252, "CP1252"}, {1253, "CP1253"}, {1254, "CP1254"},
    {1255, "CP1255"}, {1256, "CP1256"}, {1257, "CP1257"}, {1258, "CP1258"}, {1361, "JOHAB"},
    {10000, "MACINTOSH"}, {10007, "MAC-CYRILLIC"}, {10017, "MAC-UK"},
    {10029, "MAC-CENTRALEUROPE"}, {10079, "MAC-IS"},
    {12000, "UTF-32LE"}, {12001, "UTF-32BE"},
    {20106, "ISO646-DE"}, {20107, "ISO646-SE"}, {20108, "ISO646-NO"},
    {20127, "ANSI_X3.4-1968"}, {20261, "T.61-8BIT"}, {20269, "ISO_6937"}, {20866, "KOI8-R"},
    {20932, "EUC-JP"}, {20936, "GB2312"}, {20949, "EUC-KR"}, {21866, "KOI8-U"},
    {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    {38598, "ISO-8859-8"},
    {50220, "ISO-2022-JP"}, {50221, "ISO-2022-JP"}, {50222, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"}, {50227, "ISO-2022-CN"},
    {51932, "EUC-JP-MS"}, {51936, "EUC-CN"}, {51949, "EUC-KR"}, {54936, "GB18030"},
    {65000, "UTF-7"}, {65001, "UTF-8"},
};
// clang-format on

constexpr const char* kWideName =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

const char* IconvNameOf(int codePage) {
  for (const IconvName& entry : kIconvNames) {
    if (entry.codePage == codePage) return entry.name;
  }
  return nullptr;
}

// Owns one iconv descriptor.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (Valid()) iconv_close(m_cd);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return m_cd; }

 private:
  iconv_t m_cd;
};

struct Converters {
  explicit Converters(const char* name) : toWide(kWideName, name), fromWide(name, kWideName) {}
  IconvHandle toWide;
  IconvHandle fromWide;
};

// Opening a descriptor loads conversion modules, so each thread keeps its descriptors for
// its whole life. Returns null for a code page glibc cannot convert.
Converters* ConvertersFor(int codePage) {
  thread_local std::map<int, std::unique_ptr<Converters>> cache;
  auto found = cache.find(codePage);
  if (found == cache.end()) {
    const char* name = IconvNameOf(codePage);
    std::unique_ptr<Converters> opened;
    if (name != nullptr) opened = std::make_unique<Converters>(name);
    if (opened && (!opened->toWide.Valid() || !opened->fromWide.Valid())) opened.reset();
    found = cache.emplace(codePage, std::move(opened)).first;
  }
  return found->second.get();
}

enum class Stop { kDone, kRefused, kCutOff, kNoRoom };

// One pass of a descriptor over an input. Output goes to the caller's buffer or, when only
// counting, through a scratch buffer that is reused.
class IconvRun {
 public:
  IconvRun(iconv_t cd, char* out, std::size_t capacity)
      : m_cd(cd),
        m_counting(out == nullptr),
        m_cursor(m_counting ? m_scratch : out),
        m_left(m_counting ? sizeof m_scratch : capacity),
        m_start(m_cursor) {
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
  }

  // Converts until the input is used up or a sequence is refused; `in` and `left` advance.
  Stop Convert(const char*& in, std::size_t& left) {
    for (;;) {
      char* source = const_cast<char*>(in);
      const std::size_t done = iconv(m_cd, &source, &left, &m_cursor, &m_left);
      in = source;
      if (done != static_cast<std::size_t>(-1)) return Stop::kDone;
      if (errno == EILSEQ) return Stop::kRefused;
      if (errno == EINVAL) return Stop::kCutOff;
      if (errno != E2BIG || !MakeRoom()) return Stop::kNoRoom;
    }
  }

  // Writes bytes that need no conversion.
  bool PutRaw(const void* bytes, std::size_t size) {
    if (m_left < size && !MakeRoom()) return false;
    for (std::size_t i = 0; i < size; ++i) *m_cursor++ = static_cast<const char*>(bytes)[i];
    m_left -= size;
    return true;
  }

  // Ends the output in the initial shift state (stateful encodings such as ISO-2022-JP).
  bool Finish() {
    for (;;) {
      if (iconv(m_cd, nullptr, nullptr, &m_cursor, &m_left) != static_cast<std::size_t>(-1)) {
        return true;
      }
      if (errno != E2BIG || !MakeRoom()) return false;
    }
  }

  std::int64_t Total() const { return m_flushed + (m_cursor - m_start); }

 private:
  bool MakeRoom() {
    if (!m_counting) return false;  // the caller's buffer is too small
    m_flushed += m_cursor - m_start;
    m_cursor = m_scratch;
    m_left = sizeof m_scratch;
    return true;
  }

  iconv_t m_cd;
  bool m_counting;
  char m_scratch[8192];
  char* m_cursor;
  std::size_t m_left;
  char* m_start;
  std::int64_t m_flushed = 0;
};

std::int64_t ToWideByIconv(iconv_t cd, const char* in, std::size_t length, char16_t* out,
                           std::size_t capacity) {
  IconvRun run(cd, reinterpret_cast<char*>(out), capacity * sizeof(char16_t));
  const char16_t replacement = 0xFFFD;
  for (;;) {
    const Stop stop = run.Convert(in, length);
    if (stop == Stop::kDone) break;
    if (stop == Stop::kNoRoom || !run.PutRaw(&replacement, sizeof replacement)) return -1;
    const std::size_t skip = stop == Stop::kCutOff ? length : 1;  // resynchronise after it
    in += skip, length -= skip;
  }
  return run.Total() / static_cast<std::int64_t>(sizeof(char16_t));
}

// Units of the character at `in`: a surrogate pair refused as a whole counts as one.
std::size_t UnitsOfCharacter(const char16_t* in, std::size_t units) {
  const bool pair =
      units >= 2 && in[0] >= 0xD800 && in[0] <= 0xDBFF && in[1] >= 0xDC00 && in[1] <= 0xDFFF;
  return pair ? 2 : 1;
}

std::int64_t FromWideByIconv(iconv_t cd, const char16_t* in, std::size_t units, char* out,
                             std::size_t capacity, bool* usedDefaultChar) {
  IconvRun run(cd, out, capacity);
  const char* cursor = reinterpret_cast<const char*>(in);
  std::size_t left = units * sizeof(char16_t);
  for (;;) {
    const Stop stop = run.Convert(cursor, left);
    if (stop == Stop::kDone) break;
    if (stop == Stop::kNoRoom) return -1;
    if (usedDefaultChar != nullptr) *usedDefaultChar = true;
    // The default character goes through the descriptor too, so that a stateful encoding
    // shifts back before it.
    const char16_t question = u'?';
    const char* q = reinterpret_cast<const char*>(&question);
    std::size_t qLeft = sizeof question;
    if (run.Convert(q, qLeft) != Stop::kDone) return -1;
    const auto* at = reinterpret_cast<const char16_t*>(cursor);
    const std::size_t skip =
        stop == Stop::kCutOff ? left : UnitsOfCharacter(at, left / 2) * sizeof(char16_t);
    cursor += skip, left -= skip;
  }
  return run.Finish() ? run.Total() : -1;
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

}  // namespace

bool IsConvertibleCodePage(int codePage) {
  const int resolved = ResolveCodePage(codePage);
  return resolved == kUtf8CodePage || ConvertersFor(resolved) != nullptr;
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
  } else if (Converters* converters = ConvertersFor(resolved)) {
    needed = ToWideByIconv(converters->toWide.Get(), source, sourceLength, out, capacity);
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
  } else if (Converters* converters = ConvertersFor(resolved)) {
    needed = FromWideByIconv(converters->fromWide.Get(), source, sourceLength, out, capacity,
                             usedDefaultChar);
  }
  return Fit(needed, capacity);
}

}  // namespace platform
