// The active code page: detection from the locale, the override, and lead-byte tables.
#include "platform/codepage/codepage.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cctype>
#include <string>

#include "platform/codepage/encoding_names.h"

namespace platform {
namespace {

struct LeadRange {
  unsigned char first;
  unsigned char last;
};

LeadByteTable MakeLeadBytes(std::initializer_list<LeadRange> ranges) {
  LeadByteTable table{};
  for (const LeadRange& range : ranges) {
    for (int b = range.first; b <= range.last; ++b) table[b] = true;
  }
  return table;
}

int CodesetCodePage(const char* codeset) {
  std::string name(codeset);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return LookupEncodingName(name);
}

// A locale codeset becomes the active code page only when the program can really convert
// it; ASCII is widened to UTF-8 so that Chinese texts survive in the plain "C" locale.
int UsableAsActive(int codePage) {
  constexpr int kAscii = 20127;
  const bool byteOriented = codePage > 0 && codePage != 1200 && codePage != 1201 &&
                            codePage != 12000 && codePage != 12001;
  if (!byteOriented || codePage == kAscii || !IsConvertibleCodePage(codePage)) {
    return kUtf8CodePage;
  }
  return codePage;
}

std::atomic<int> g_override{0};

}  // namespace

int CodePageOfLocale(const char* localeName) {
  // A private locale object reads the codeset without touching the process locale.
  locale_t locale = newlocale(LC_CTYPE_MASK, localeName, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return kUtf8CodePage;
  const int codePage = CodesetCodePage(nl_langinfo_l(CODESET, locale));
  freelocale(locale);
  return UsableAsActive(codePage);
}

int GetACP() {
  const int chosen = g_override.load(std::memory_order_relaxed);
  if (chosen != 0) return chosen;
  static const int detected = CodePageOfLocale("");
  return detected;
}

void SetActiveCodePage(int codePage) {
  g_override.store(codePage, std::memory_order_relaxed);
}

const LeadByteTable& LeadBytesOf(int codePage) {
  static const LeadByteTable none{};
  static const LeadByteTable shiftJis = MakeLeadBytes({{0x81, 0x9F}, {0xE0, 0xFC}});
  static const LeadByteTable wide = MakeLeadBytes({{0x81, 0xFE}});
  static const LeadByteTable johab = MakeLeadBytes({{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}});
  switch (codePage == kActiveCodePage ? GetACP() : codePage) {
    case 932: return shiftJis;
    case 936:    // GBK
    case 949:    // Unified Hangul
    case 950:    // Big5
    case 54936:  // GB18030: its four-byte forms scan safely as two byte pairs
      return wide;
    case 1361: return johab;
    default: return none;
  }
}

bool HasLeadBytes(int codePage) { return &LeadBytesOf(codePage) != &LeadBytesOf(kUtf8CodePage); }

const LeadByteTable& ActiveLeadBytes() {
  return LeadBytesOf(GetACP());
}

bool IsLeadByte(unsigned char byte) {
  return ActiveLeadBytes()[byte];
}

std::size_t CharacterLength(std::string_view text, std::size_t at) {
  return IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

}  // namespace platform
