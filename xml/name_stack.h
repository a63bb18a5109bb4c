// The parser's stack of open start tags, and the search for the one an end tag closes: the
// innermost few are compared directly, the others are found through an index of the names
// they answer to, so that a text of many open tags and unmatched end tags parses in linear
// time.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xml/xml_doc.h"

// The names of the start tags still open, innermost last. Names are views into the document
// text, which does not change while it is parsed.
class CXmlDoc::NameStack {
 public:
  struct Entry {
    std::string_view name;
    ElementPos element;
  };
  NameStack() { m_entries.reserve(7); }
  void Push(std::string_view name, ElementPos element) { m_entries.push_back({name, element}); }
  int Depth() const { return static_cast<int>(m_entries.size()); }
  const Entry& At(int depth) const { return m_entries[depth]; }
  void DropTo(int depth);
  // The depth of the innermost open tag that an end tag named `token` closes (its name
  // NameEquals the token, case counting), or -1 when there is none.
  int Find(std::string_view token);

 private:
  // One name an open tag answers to, by its hash; `older` is the registration before it
  // under the same hash (-1: none), so each hash heads a chain from the innermost tag out.
  struct Key {
    std::uint64_t hash;
    int depth;
    int older;
  };
  int FindDirectly(std::string_view token, int from, int to) const;
  int FindIndexed(std::string_view token) const;
  void IndexTo(int depth);

  std::vector<Entry> m_entries;
  // The index holds the tags below this depth; it is built only when a search goes past the
  // innermost few, and only as far as it has to, so nested documents whose end tags match
  // never build it.
  int m_indexed = 0;
  std::vector<Key> m_keys;  // in the order of their tags' depths
  std::unordered_map<std::uint64_t, int> m_newest;  // hash -> newest registration in m_keys
};
