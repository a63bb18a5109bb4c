// Conversion through glibc's iconv between a code page and native UTF-16, with the
// platform's rules: counting without a destination, U+FFFD for invalid input, "?" and a
// report for characters the code page lacks. Internal to the platform layer.
#pragma once

#include <iconv.h>

#include <bit>
#include <cstddef>
#include <cstdint>

namespace platform::detail {

// iconv's name of UTF-16 in this machine's byte order.
inline constexpr const char* kWideName =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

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

// Converts `length` bytes to UTF-16, into `out` (at most `capacity` units) or, when `out` is
// null, only counting. Returns the units the whole input needs; -1 when they do not fit.
std::int64_t ToWideByIconv(iconv_t cd, const char* in, std::size_t length, char16_t* out,
                           std::size_t capacity);

// Converts `units` UTF-16 units to bytes as above; a character the code page lacks becomes
// "?" and sets *usedDefaultChar. Returns the bytes needed; -1 when they do not fit.
std::int64_t FromWideByIconv(iconv_t cd, const char16_t* in, std::size_t units, char* out,
                             std::size_t capacity, bool* usedDefaultChar);

}  // namespace platform::detail
