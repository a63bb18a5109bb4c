// Table conversion for code pages of one or two bytes per character. The decoding table is
// read from iconv in one stream per sequence length; the encoding table is its inverse,
// checked against iconv once, and asks iconv about the units the decoder never produced.
#include "platform/codepage/codepage_table.h"

#include <errno.h>

#include <cstring>

#include "platform/codepage/iconv_converter.h"
#include "platform/codepage/output_sink.h"
#include "platform/codepage/utf8_codec.h"

namespace platform::detail {
namespace {

constexpr char16_t kNoCharacter = 0xFFFF;  // a noncharacter: no code page maps to it
constexpr char16_t kReplacement = kReplacementCharacter;
constexpr unsigned char kDefaultChar = '?';

// An entry of the encoding table: up to two bytes and their number. 0 means not yet known.
constexpr std::uint32_t kUnknown = 0;
constexpr std::uint32_t kUnmapped = 0xFF0000;
constexpr std::uint32_t Encoded(unsigned bytes, unsigned length) {
  return length << 16 | bytes;
}
constexpr unsigned LengthOf(std::uint32_t entry) {
  return entry >> 16;
}

// Decodes sequences of `width` bytes laid end to end, one unit each, into `units`; a
// sequence iconv refuses gives kNoCharacter. False when any sequence decodes to other than
// one unit, which would break the alignment of input and output.
bool DecodeSequences(iconv_t cd, const std::vector<char>& bytes, std::size_t width,
                     std::vector<char16_t>& units) {
  units.assign(bytes.size() / width, kNoCharacter);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* out = reinterpret_cast<char*>(units.data());
  std::size_t outLeft = units.size() * sizeof(char16_t);
  for (;;) {
    const std::size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    const std::size_t consumed = (in - bytes.data()) / width;
    const std::size_t produced = (out - reinterpret_cast<char*>(units.data())) / sizeof(char16_t);
    if ((in - bytes.data()) % width != 0) return false;
    if (done != static_cast<std::size_t>(-1)) return consumed == produced;
    if (errno != EILSEQ && errno != EINVAL) return false;
    // Some glibc decoders report a refused sequence after consuming it (UHC at A2 E8).
    if (consumed == produced) {
      in += width, inLeft -= width;
    } else if (consumed != produced + 1) {
      return false;
    }
    out += sizeof(char16_t), outLeft -= sizeof(char16_t);  // leave kNoCharacter for it
  }
}

// Appends the run of ASCII bytes at `in`, most of every text, in one piece; returns its length.
std::int64_t AppendAsciiRun(const unsigned char* in, const unsigned char* end,
                            OutputSink<unsigned char>& sink) {
  const unsigned char* run = in;
  while (run != end && *run < 0x80) ++run;
  sink.Append(in, run - in);
  return run - in;
}

}  // namespace

CodePageTable::CodePageTable(iconv_t fromWide, const LeadByteTable& lead)
    : m_fromWide(fromWide), m_lead(lead) {
  for (int b = 0; b < 256; ++b) {
    if (lead[b]) m_leadIndex[b] = static_cast<std::uint16_t>(m_leads.size()), m_leads.push_back(b);
  }
}

std::unique_ptr<CodePageTable> CodePageTable::Build(iconv_t toWide, iconv_t fromWide,
                                                    const LeadByteTable& lead) {
  std::unique_ptr<CodePageTable> table(new CodePageTable(fromWide, lead));
  if (!table->ReadDecoder(toWide) || !table->InvertDecoder()) return nullptr;
  table->m_keepsAscii = true;
  for (char16_t c = 0; c < 0x80; ++c) {
    if (table->m_single[c] != c || table->m_encode[c] != Encoded(c, 1)) table->m_keepsAscii = false;
  }
  return table;
}

bool CodePageTable::ReadDecoder(iconv_t toWide) {
  std::vector<char> singles;
  for (int b = 0; b < 256; ++b) {
    if (!m_lead[b]) singles.push_back(static_cast<char>(b));
  }
  std::vector<char16_t> units;
  if (!DecodeSequences(toWide, singles, 1, units)) return false;
  m_single.fill(kNoCharacter);
  for (std::size_t i = 0; i < singles.size(); ++i) {
    m_single[static_cast<unsigned char>(singles[i])] = units[i];
  }

  std::vector<char> pairs;
  for (std::uint8_t lead : m_leads) {
    for (int trail = 0; trail < 256; ++trail) pairs.push_back(lead), pairs.push_back(trail);
  }
  return DecodeSequences(toWide, pairs, 2, m_pairs);
}

bool CodePageTable::InvertDecoder() {
  m_encode.assign(0x10000, kUnknown);
  std::vector<std::uint8_t> conflicts(0x10000);
  std::vector<char16_t> wide;
  std::vector<char> expected;
  auto offer = [&](char16_t unit, unsigned bytes, unsigned length) {
    if (unit == kNoCharacter) return;
    // A unit two sequences decode to is left to iconv, which knows which one it writes.
    if (m_encode[unit] != kUnknown) conflicts[unit] = 1;
    m_encode[unit] = Encoded(bytes, length);
  };
  for (int b = 0; b < 256; ++b) {
    if (!m_lead[b]) offer(m_single[b], b, 1);
  }
  for (std::size_t row = 0; row < m_leads.size(); ++row) {
    for (int trail = 0; trail < 256; ++trail) {
      offer(m_pairs[row * 256 + trail], trail << 8 | m_leads[row], 2);
    }
  }
  for (int unit = 0; unit < 0x10000; ++unit) {
    if (conflicts[unit] != 0) m_encode[unit] = kUnknown;
    if (m_encode[unit] == kUnknown) continue;
    wide.push_back(static_cast<char16_t>(unit));
    const std::uint32_t entry = m_encode[unit];
    for (unsigned i = 0; i < LengthOf(entry); ++i) {
      expected.push_back(static_cast<char>(entry >> (8 * i)));
    }
  }
  // The inverse must be what iconv itself writes, or the table is not used at all.
  std::vector<char> written(expected.size() + 16);
  bool usedDefault = false;
  const std::int64_t size = FromWideByIconv(m_fromWide, wide.data(), wide.size(), written.data(),
                                            written.size(), &usedDefault);
  return !usedDefault && size == static_cast<std::int64_t>(expected.size()) &&
         std::memcmp(written.data(), expected.data(), expected.size()) == 0;
}

// Asks iconv about a unit the decoder never produced, once.
std::uint32_t CodePageTable::LearnEncoding(char16_t unit) {
  unsigned char bytes[8];
  bool usedDefault = false;
  const std::int64_t size = FromWideByIconv(m_fromWide, &unit, 1, reinterpret_cast<char*>(bytes),
                                            sizeof bytes, &usedDefault);
  const bool mapped = !usedDefault && (size == 1 || size == 2);
  m_encode[unit] = mapped ? Encoded(bytes[0] | (size == 2 ? bytes[1] << 8 : 0), size) : kUnmapped;
  return m_encode[unit];
}

// The unit of the character at `in`, kNoCharacter for an invalid one; advances past it.
char16_t CodePageTable::DecodeNext(const unsigned char*& in, const unsigned char* end) const {
  if (!m_lead[*in]) return m_single[*in++];
  if (end - in == 1) return ++in, kNoCharacter;  // a lead byte cut off by the end
  const char16_t unit = m_pairs[m_leadIndex[in[0]] * 256 + in[1]];
  in += unit == kNoCharacter ? 1 : 2;  // after an invalid pair, the trail is read anew
  return unit;
}

std::int64_t CodePageTable::ToWide(const unsigned char* in, std::int64_t length, char16_t* out,
                                   std::int64_t capacity) const {
  const unsigned char* end = in + length;
  OutputSink<char16_t> sink(out, capacity);
  while (in != end) {
    const char16_t unit = DecodeNext(in, end);
    sink.Put(unit == kNoCharacter ? kReplacement : unit);
  }
  return sink.Count();
}

std::int64_t CodePageTable::ToUtf8(const unsigned char* in, std::int64_t length, unsigned char* out,
                                   std::int64_t capacity) const {
  const unsigned char* end = in + length;
  OutputSink<unsigned char> sink(out, capacity);
  while (in != end) {
    if (m_keepsAscii && *in < 0x80) {
      in += AppendAsciiRun(in, end, sink);
      continue;
    }
    const char16_t unit = DecodeNext(in, end);
    unsigned char bytes[4];
    sink.Append(bytes, EncodeUtf8Strict(unit == kNoCharacter ? kReplacement : unit, bytes));
  }
  return sink.Count();
}

void CodePageTable::PutCharacter(char32_t c, OutputSink<unsigned char>& sink,
                                 bool* usedDefaultChar) {
  // Beyond the BMP and surrogates: no code page of a table has them.
  const bool inTable = c < 0xD800 || (c > 0xDFFF && c <= 0xFFFF);
  const std::uint32_t entry = inTable ? Encoding(static_cast<char16_t>(c)) : kUnmapped;
  if (entry == kUnmapped) {
    if (usedDefaultChar != nullptr) *usedDefaultChar = true;
    sink.Put(kDefaultChar);
    return;
  }
  sink.Put(entry & 0xFF);
  if (LengthOf(entry) == 2) sink.Put((entry >> 8) & 0xFF);
}

std::int64_t CodePageTable::FromWide(const char16_t* in, std::int64_t length, unsigned char* out,
                                     std::int64_t capacity, bool* usedDefaultChar) {
  const char16_t* end = in + length;
  OutputSink<unsigned char> sink(out, capacity);
  while (in != end) {
    const char16_t unit = *in++;
    // One "?" for a whole surrogate pair, as for any other character the code page lacks.
    if (unit >= 0xD800 && unit <= 0xDBFF && in != end && *in >= 0xDC00 && *in <= 0xDFFF) ++in;
    PutCharacter(unit, sink, usedDefaultChar);
  }
  return sink.Count();
}

std::int64_t CodePageTable::FromUtf8(const unsigned char* in, std::int64_t length,
                                     unsigned char* out, std::int64_t capacity,
                                     bool* usedDefaultChar) {
  const unsigned char* end = in + length;
  OutputSink<unsigned char> sink(out, capacity);
  while (in != end) {
    if (m_keepsAscii && *in < 0x80) {
      in += AppendAsciiRun(in, end, sink);
      continue;
    }
    PutCharacter(DecodeUtf8Strict(in, end), sink, usedDefaultChar);
  }
  return sink.Count();
}

}  // namespace platform::detail
