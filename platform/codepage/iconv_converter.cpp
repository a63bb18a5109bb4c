// One pass of an iconv descriptor over a whole input, with replacement of what it refuses.
#include "platform/codepage/iconv_converter.h"

#include <errno.h>

#include <algorithm>

namespace platform::detail {
namespace {

enum class Stop { kDone, kRefused, kCutOff, kNoRoom };

// One pass of a descriptor over an input. Output goes to the caller's buffer or, when only
// counting, through a scratch buffer that is reused.
class IconvRun {
 public:
  IconvRun(iconv_t cd, char* out, std::size_t capacity)
      : m_cd(cd),
        m_counting(out == nullptr),
        m_cursor(m_counting ? Scratch() : out),
        m_left(m_counting ? kScratchSize : capacity),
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
    m_cursor = m_start;
    m_left = kScratchSize;
    return true;
  }

  // Counting output goes here. It is large because glibc redoes part of a multi-step
  // conversion each time the output runs full.
  static constexpr std::size_t kScratchSize = 64 * 1024;
  static char* Scratch() {
    thread_local char scratch[kScratchSize];
    return scratch;
  }

  iconv_t m_cd;
  bool m_counting;
  char* m_cursor;
  std::size_t m_left;
  char* m_start;
  std::int64_t m_flushed = 0;
};

// Units of the character at `in`: a surrogate pair refused as a whole counts as one.
std::size_t UnitsOfCharacter(const char16_t* in, std::size_t units) {
  const bool pair =
      units >= 2 && in[0] >= 0xD800 && in[0] <= 0xDBFF && in[1] >= 0xDC00 && in[1] <= 0xDFFF;
  return pair ? 2 : 1;
}

}  // namespace

std::int64_t ToWideByIconv(iconv_t cd, const char* in, std::size_t length, char16_t* out,
                           std::size_t capacity) {
  IconvRun run(cd, reinterpret_cast<char*>(out), capacity * sizeof(char16_t));
  const char16_t replacement = 0xFFFD;
  for (;;) {
    const Stop stop = run.Convert(in, length);
    if (stop == Stop::kDone) break;
    if (stop == Stop::kNoRoom || !run.PutRaw(&replacement, sizeof replacement)) return -1;
    // Resynchronise after the refused byte; a decoder may already have consumed it.
    const std::size_t skip = std::min<std::size_t>(stop == Stop::kCutOff ? length : 1, length);
    in += skip, length -= skip;
  }
  return run.Total() / static_cast<std::int64_t>(sizeof(char16_t));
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
    const std::size_t character = UnitsOfCharacter(at, left / 2) * sizeof(char16_t);
    const std::size_t skip = std::min(stop == Stop::kCutOff ? left : character, left);
    cursor += skip, left -= skip;
  }
  return run.Finish() ? run.Total() : -1;
}

}  // namespace platform::detail
