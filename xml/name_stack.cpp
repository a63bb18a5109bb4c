// The search of the parser's stack of open start tags for the one an end tag closes.
#include "xml/name_stack.h"

#include <algorithm>

#include "xml/node_scanner.h"

namespace {

// End tags are compared with this many of the innermost open tags before the index is asked:
// in most documents the tag an end tag closes is among them.
constexpr int kDirectSearch = 8;
// Names are indexed up to this length; the parser matches no longer end tag.
constexpr std::size_t kLongestKey = kMaxEndTagLength;

// FNV-1a, which extends byte by byte, so that all the names a tag answers to are hashed in
// one pass over it. A collision costs a comparison, never a wrong match.
constexpr std::uint64_t kHashBasis = 14695981039346656037ull;
std::uint64_t HashStep(std::uint64_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
}

std::uint64_t HashOf(std::string_view name) {
  std::uint64_t hash = kHashBasis;
  for (const char c : name) hash = HashStep(hash, c);
  return hash;
}

// Calls add(hash) for each name an end tag closes the tag `name` with (NameEquals): the
// whole name and every part of it that a delimiter follows, up to kLongestKey bytes.
template <typename Add>
void ForEachKey(std::string_view name, Add add) {
  std::uint64_t hash = kHashBasis;
  for (std::size_t i = 0;; ++i) {
    if (i == name.size() || IsNameDelimiter(name[i])) add(hash);
    if (i == name.size() || i == kLongestKey) return;
    hash = HashStep(hash, name[i]);
  }
}

}  // namespace

int CXmlDoc::NameStack::Find(std::string_view token) {
  const int depth = Depth();
  const int indexedFrom = std::max(0, depth - kDirectSearch);
  const int found = FindDirectly(token, depth, indexedFrom);
  if (found >= 0 || indexedFrom == 0) return found;
  if (token.size() > kLongestKey) return FindDirectly(token, indexedFrom, 0);
  IndexTo(indexedFrom);
  return FindIndexed(token);
}

// The innermost match among the tags from depth `from` - 1 down to `to`.
int CXmlDoc::NameStack::FindDirectly(std::string_view token, int from, int to) const {
  for (int depth = from - 1; depth >= to; --depth) {
    if (NameEquals(token, m_entries[depth].name)) return depth;
  }
  return -1;
}

// The chain of the token's hash runs from the innermost tag outwards: its first true match
// is the innermost one.
int CXmlDoc::NameStack::FindIndexed(std::string_view token) const {
  const auto newest = m_newest.find(HashOf(token));
  for (int key = newest != m_newest.end() ? newest->second : -1; key >= 0;
       key = m_keys[key].older) {
    const int depth = m_keys[key].depth;
    if (NameEquals(token, m_entries[depth].name)) return depth;
  }
  return -1;
}

void CXmlDoc::NameStack::IndexTo(int depth) {
  for (; m_indexed < depth; ++m_indexed) {
    ForEachKey(m_entries[m_indexed].name, [this](std::uint64_t hash) {
      int& newest = m_newest.try_emplace(hash, -1).first->second;
      m_keys.push_back({hash, m_indexed, newest});
      newest = static_cast<int>(m_keys.size()) - 1;
    });
  }
}

// Registrations go in the order of their tags, so the dropped tags' ones are the last.
void CXmlDoc::NameStack::DropTo(int depth) {
  while (!m_keys.empty() && m_keys.back().depth >= depth) {
    const Key& key = m_keys.back();
    if (key.older < 0) {
      m_newest.erase(key.hash);
    } else {
      m_newest.find(key.hash)->second = key.older;
    }
    m_keys.pop_back();
  }
  m_indexed = std::min(m_indexed, depth);
  m_entries.resize(depth);
}
