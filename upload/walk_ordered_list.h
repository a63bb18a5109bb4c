// The error list in the walk's order while the files of a folder upload end in any order:
// each entry has the place the walk gave it, and goes into the list once every place before
// it is settled. A file sent now takes a place that it settles when it ends, with its entry
// or with none; what the walk lists at once settles its place at once.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

class WalkOrderedList {
 public:
  using Place = std::size_t;

  // Entries go to the end of `list`, which must outlive this.
  explicit WalkOrderedList(std::string& list) : m_list(list) {}

  // A place for an entry that may come later.
  Place Reserve();
  // The entry of `place` (an empty one for none); the list then grows by every settled
  // entry from the first unsettled place on.
  void Settle(Place place, const std::string& entry);
  // An entry at the walk's current place.
  void Add(const std::string& entry) { Settle(Reserve(), entry); }
  // True when every place is settled and in the list.
  bool Complete() const { return m_pending.empty(); }
  // Forgets every place: the next one is the first of a new list.
  void Restart() {
    m_pending.clear();
    m_first = 0;
  }

 private:
  std::string& m_list;
  Place m_first = 0;  // the place of m_pending.front()
  std::deque<std::optional<std::string>> m_pending;
};
