// Growth of the element index, one segment at a time.
#include "xml/element_index.h"

#include <algorithm>
#include <new>

namespace {

// Value-initialised with (), so every record starts with all eight words at zero; nothrow makes a
// failed allocation return null.
std::unique_ptr<ElementRecord[]> NewBlock(std::int64_t records) {
  // Zeroed records; a failed allocation is reported, not thrown.
  return std::unique_ptr<ElementRecord[]>(new (std::nothrow) ElementRecord[records]());
}

}  // namespace

bool ElementIndex::Grow(std::int64_t n) {
  if (n <= m_count || n > kMaxCount - 1) return false;
  const std::int64_t last = m_count > 0 ? m_count - 1 : 0;
  const std::int64_t current = last / kSegmentSize;
  // target is the segment that will hold record n - 1. For example, with 70,000 records current is
  // 1, and a request for 200,000 gives target 3, which is cut back to 2 with n = 196,608.
  std::int64_t target = (n - 1) / kSegmentSize;
  if (target > current + 1) {  // one step adds at most one segment, allocated full
    target = current + 1;
    n = (current + 2) * kSegmentSize;
  }
  if (target >= static_cast<std::int64_t>(m_segments.capacity())) {
    m_segments.reserve(2 * target + 4);
  }
  const std::int64_t inCurrent = m_count - current * kSegmentSize;
  // Before a later segment is used, a partial current segment is moved into a full-size block, so
  // that only the last segment is ever short.
  if (target > current && (m_count == 0 || inCurrent < kSegmentSize)) {
    auto full = NewBlock(kSegmentSize);
    if (!full) return false;
    if (m_count > 0) std::copy_n(m_segments[current].get(), inCurrent, full.get());
    if (m_segments.empty()) m_segments.emplace_back();
    m_segments[current] = std::move(full);
  }
  // The last segment holds exactly the records up to n.
  auto block = NewBlock(n - target * kSegmentSize);
  if (!block) return false;
  // When the last segment only gets longer, its records are copied into the larger block.
  if (target == current && m_count > 0) {
    std::copy_n(m_segments[current].get(), inCurrent, block.get());
  }
  if (static_cast<std::int64_t>(m_segments.size()) <= target) m_segments.resize(target + 1);
  m_segments[target] = std::move(block);
  // The cast is exact because n is below kMaxCount.
  m_count = static_cast<int>(n);
  return true;
}

void ElementIndex::Clear() {
  m_segments.clear();
  // The table's own capacity is released too, not only the segments.
  m_segments.shrink_to_fit();
  m_count = 0;
}
