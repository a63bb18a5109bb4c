// The error list in the walk's order.
#include "upload/walk_ordered_list.h"

WalkOrderedList::Place WalkOrderedList::Reserve() {
  m_pending.emplace_back();
  return m_first + m_pending.size() - 1;
}

void WalkOrderedList::Settle(Place place, const std::string& entry) {
  if (place < m_first || place - m_first >= m_pending.size()) return;  // in the list already
  std::optional<std::string>& pending = m_pending[place - m_first];
  if (pending) return;  // settled before
  pending = entry;
  while (!m_pending.empty() && m_pending.front()) {
    m_list += *m_pending.front();
    m_pending.pop_front();
    ++m_first;
  }
}
