// Where a conversion puts its result: the caller's buffer while it has room, and a count of
// everything the whole result needs, so that one loop both counts and converts.
// Internal to the platform layer.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform::detail {

template <class Unit>
class OutputSink {
 public:
  // A null `out` only counts.
  OutputSink(Unit* out, std::int64_t capacity)
      : m_out(out), m_room(out != nullptr ? capacity : 0) {}

  void Put(unsigned value) {
    if (m_count < m_room) m_out[m_count] = static_cast<Unit>(value);
    ++m_count;
  }

  // Appends `size` units as they are.
  void Append(const Unit* units, std::int64_t size) {
    const std::int64_t fits = std::clamp<std::int64_t>(m_room - m_count, 0, size);
    std::copy_n(units, fits, m_out + (fits > 0 ? m_count : 0));
    m_count += size;
  }

  std::int64_t Count() const { return m_count; }

 private:
  Unit* m_out;
  std::int64_t m_room;
  std::int64_t m_count = 0;
};

}  // namespace platform::detail
