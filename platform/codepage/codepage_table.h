// Lookup tables for the code pages of one or two bytes per character (the Windows, DOS, ISO
// and double-byte Asian code pages). Built once from glibc's own mapping, they convert many
// times faster than iconv does, with the same results. Internal to the platform layer.
#pragma once

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/codepage/output_sink.h"

namespace platform::detail {

class CodePageTable {
 public:
  // Reads the mapping of a code page whose lead bytes are `lead` from its two descriptors.
  // Returns null when the code page does not map one or two bytes to one unit and back.
  // `fromWide` must outlive the table: characters the decoder never produces are looked up
  // there on first use.
  static std::unique_ptr<CodePageTable> Build(iconv_t toWide, iconv_t fromWide,
                                              const LeadByteTable& lead);

  // As ToWideByIconv: U+FFFD for invalid input; counts when `out` is null; writes at most
  // `capacity` units. Returns the units the whole input needs.
  std::int64_t ToWide(const unsigned char* in, std::int64_t length, char16_t* out,
                      std::int64_t capacity) const;

  // As FromWideByIconv: "?" and *usedDefaultChar for what the code page lacks; writes
  // at most `capacity` bytes. Returns the bytes the whole input needs.
  std::int64_t FromWide(const char16_t* in, std::int64_t length, unsigned char* out,
                        std::int64_t capacity, bool* usedDefaultChar);

  // UTF-8 straight to this code page and back, with the results of going through UTF-16
  // but without the buffer in between.
  std::int64_t FromUtf8(const unsigned char* in, std::int64_t length, unsigned char* out,
                        std::int64_t capacity, bool* usedDefaultChar);
  std::int64_t ToUtf8(const unsigned char* in, std::int64_t length, unsigned char* out,
                      std::int64_t capacity) const;

 private:
  CodePageTable(iconv_t fromWide, const LeadByteTable& lead);
  bool ReadDecoder(iconv_t toWide);
  bool InvertDecoder();
  void PutCharacter(char32_t c, OutputSink<unsigned char>& sink, bool* usedDefaultChar);
  char16_t DecodeNext(const unsigned char*& in, const unsigned char* end) const;
  std::uint32_t Encoding(char16_t unit) {
    const std::uint32_t entry = m_encode[unit];
    return entry != 0 ? entry : LearnEncoding(unit);
  }
  std::uint32_t LearnEncoding(char16_t unit);

  iconv_t m_fromWide;
  bool m_keepsAscii = false;  // bytes below 0x80 are the ASCII characters, both ways
  LeadByteTable m_lead;
  std::vector<std::uint8_t> m_leads;             // the lead bytes, in order
  std::array<std::uint16_t, 256> m_leadIndex{};  // row of each lead byte in m_pairs
  std::array<char16_t, 256> m_single{};          // unit of each single byte
  std::vector<char16_t> m_pairs;                 // unit of each lead and trail, 256 per lead
  std::vector<std::uint32_t> m_encode;           // bytes of each unit, filled on demand
};

}  // namespace platform::detail
