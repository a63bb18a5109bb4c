// Escaping and reference decoding. Both scan with a byte-class table, copy plain runs in one
// piece and write into one buffer reserved up front.
#include "xml/entities.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/codepage/codepage.h"
#include "xml/entity_table.h"
#include "xml/utf_coders.h"

namespace {

// Byte classes; the escape classes equal their index in EscapeStrings.
enum ByteClass : unsigned char {
  kPlain = 0,
  kLt = 1,
  kAmp = 2,
  kGt = 3,
  kQuot = 4,
  kApos = 5,
  kLead = 6
};

using ClassTable = std::array<unsigned char, 256>;

ClassTable MakeClasses(const platform::LeadByteTable& lead, bool escaping, bool attribute) {
  ClassTable classes{};
  for (int b = 0; b < 256; ++b) classes[b] = lead[b] ? kLead : kPlain;
  classes['&'] = kAmp;
  if (escaping) {
    classes['<'] = kLt, classes['>'] = kGt;
    if (attribute) classes['"'] = kQuot, classes['\''] = kApos;
  }
  return classes;
}

enum TableKind { kDecoding, kEscapingText, kEscapingAttribute };

// The byte classes for the active code page, built again only when that changes: escaping
// and decoding run for every value read or written.
const ClassTable& Classes(TableKind kind) {
  struct Tables {
    const platform::LeadByteTable* lead = nullptr;
    ClassTable byKind[3];
  };
  thread_local Tables tables;
  const platform::LeadByteTable& lead = platform::ActiveLeadBytes();
  if (tables.lead != &lead) {
    tables.lead = &lead;
    tables.byKind[kDecoding] = MakeClasses(lead, false, false);
    tables.byKind[kEscapingText] = MakeClasses(lead, true, false);
    tables.byKind[kEscapingAttribute] = MakeClasses(lead, true, true);
  }
  return tables.byKind[kind];
}

std::size_t PlainRun(const ClassTable& classes, const char* text, std::size_t from,
                     std::size_t end) {
  std::size_t at = from;
  while (at < end && classes[static_cast<unsigned char>(text[at])] == kPlain) ++at;
  return at - from;
}

// Appends to a buffer that grows fourfold when it runs short, as escaping rarely needs to.
void AppendGrowing(std::string& out, const char* bytes, std::size_t size) {
  if (out.capacity() - out.size() < size) {
    out.reserve(std::max(out.capacity() * 4, out.size() + size));
  }
  out.append(bytes, size);
}

// The longest reference name collected after "&".
constexpr int kMaxNameLength = 9;

struct Reference {
  std::size_t length = 0;  // bytes from "&" to ";" inclusive; 0 when there is none
  char lowerName[kMaxNameLength + 1] = {};
  std::string_view name;  // as written
};

// Reads the reference at text[at] == '&' without looking at or past `end`.
Reference ReadReference(const char* text, std::size_t at, std::size_t end) {
  Reference ref;
  std::size_t cursor = at + 1;
  int collected = 0;
  while (cursor < end && collected < kMaxNameLength) {
    const auto byte = static_cast<unsigned char>(text[cursor]);
    if (byte == ';' || byte >= 0x80) break;
    ref.lowerName[collected++] =
        static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
    ++cursor;
  }
  if (cursor < end && text[cursor] == ';') {
    ref.length = cursor - at + 1;
    ref.name = std::string_view(text + at + 1, collected);
  }
  return ref;
}

// The code point a reference stands for, or 0. Numbers read as strtol reads them; values
// that are no Unicode character are refused rather than wrapped into another character.
long ReferenceValue(const Reference& ref) {
  if (ref.lowerName[0] != '#') return EntityCodePoint(ref.name);
  const bool hex = ref.lowerName[1] == 'x';
  const long value = std::strtol(ref.lowerName + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
  return value > 0 && value <= 0x10FFFF ? value : 0;
}

// Appends the character in the active code page; false when it has no exact form there.
bool AppendCharacter(std::string& out, long codePoint) {
  char16_t units[2];
  int count = 0;
  EncodeUtf16Char(static_cast<int>(codePoint), units, count);
  char bytes[5];
  bool usedDefault = false;
  const int written = platform::WideCharToMultiByte(platform::kActiveCodePage, units, count, bytes,
                                                    sizeof bytes, &usedDefault);
  if (written == 0 || usedDefault) return false;
  out.append(bytes, written);
  return true;
}

}  // namespace

int EntityCodePoint(std::string_view name) {
  auto find = [](std::string_view key) {
    auto it = std::lower_bound(EntityTable.begin(), EntityTable.end(), key,
                               [](const Entity& e, std::string_view k) { return e.name < k; });
    return it != EntityTable.end() && it->name == key ? it->codePoint : 0;
  };
  if (const int exact = find(name)) return exact;
  if (name.size() > kMaxNameLength) return 0;
  char lower[kMaxNameLength];
  std::transform(name.begin(), name.end(), lower, [](char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return find(std::string_view(lower, name.size()));
}

std::string EscapeText(const char* text, int options) {
  if (text == nullptr) return {};
  const std::size_t length = std::strlen(text);
  const ClassTable& classes =
      Classes((options & kEscapeAttribute) != 0 ? kEscapingAttribute : kEscapingText);
  std::string out;
  out.reserve(length + length / 10 + 7);
  for (std::size_t at = 0; at < length;) {
    const std::size_t run = PlainRun(classes, text, at, length);
    AppendGrowing(out, text + at, run);
    at += run;
    if (at == length) break;
    const unsigned char kind = classes[static_cast<unsigned char>(text[at])];
    if (kind == kLead) {
      const std::size_t whole = std::min<std::size_t>(2, length - at);  // a lone lead at the end
      AppendGrowing(out, text + at, whole);
      at += whole;
    } else {
      AppendGrowing(out, EscapeStrings[kind], std::strlen(EscapeStrings[kind]));
      ++at;
    }
  }
  return out;
}

std::string UnescapeText(const char* text, int length, int /*options*/) {
  if (text == nullptr) return {};
  const std::size_t end = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
  const ClassTable& classes = Classes(kDecoding);
  std::string out;
  out.reserve(end);
  for (std::size_t at = 0; at < end;) {
    const std::size_t run = PlainRun(classes, text, at, end);
    out.append(text + at, run);
    at += run;
    if (at == end) break;
    if (classes[static_cast<unsigned char>(text[at])] == kLead) {
      const std::size_t whole = std::min<std::size_t>(2, end - at);
      out.append(text + at, whole);
      at += whole;
      continue;
    }
    const Reference ref = ReadReference(text, at, end);
    const long value = ref.length != 0 ? ReferenceValue(ref) : 0;
    if (value != 0 && AppendCharacter(out, value)) {
      at += ref.length;
    } else {
      out.push_back('&');  // left as written; what follows is read as plain text
      ++at;
    }
  }
  return out;
}
