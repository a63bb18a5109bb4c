// The search of the parser's stack of open start tags for the one an end tag closes.
//
// An end tag named t closes an open tag named n when n == t, or n begins with t and a name
// delimiter follows. In the order of the names, each of these is one contiguous run: the
// names equal to t, and for every delimiter d the names that begin with t + d. So the open
// tags sit in a search tree ordered by name (a treap: random priorities keep it balanced
// whatever the names), each node knowing the greatest depth below it, and a search takes
// the innermost tag of each run in O(log n) comparisons.
#include "xml/name_stack.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <type_traits>

#include "xml/node_scanner.h"

namespace {

// End tags are compared with this many of the innermost open tags before the tree is asked:
// in most documents the tag an end tag closes is among them.
constexpr int kDirectSearch = 8;

// What may follow an end tag's name in the name of a tag it closes: the end of the name, or
// one of the bytes IsNameDelimiter accepts.
constexpr char kFollowers[] = {'\0', ' ', '/', '=', '[', ']'};
constexpr bool FollowersAreTheDelimiters() {
  int delimiters = 0;
  for (int c = 1; c < 256; ++c) delimiters += IsNameDelimiter(static_cast<char>(c)) ? 1 : 0;
  for (const char c : kFollowers) {
    if (c != '\0' && !IsNameDelimiter(c)) return false;
  }
  return delimiters == static_cast<int>(std::size(kFollowers)) - 1;
}
static_assert(FollowersAreTheDelimiters());
// Stands for any follower: the run of all names that begin with the token.
constexpr int kAnyFollower = -1;

// Where `name` sorts against the run of names that begin with `token` followed by `next`
// (a follower, or kAnyFollower): negative before it, 0 inside, positive after it. Bytes
// compare unsigned, as std::string_view does.
int Against(std::string_view name, std::string_view token, int next) {
  if (const int order = name.substr(0, token.size()).compare(token); order != 0) return order;
  if (next == kAnyFollower) return 0;
  if (name.size() == token.size()) return next == '\0' ? 0 : -1;
  return next == '\0' ? 1 : static_cast<unsigned char>(name[token.size()]) - next;
}

}  // namespace

CXmlDoc::NameStack::NameStack(std::string_view text) : m_text(text) {
  // Where the stack lies and when: different for every parse, and no call that could fail.
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  m_seed = reinterpret_cast<std::uintptr_t>(this) ^ static_cast<std::uint64_t>(now);
}

// The entries grow by realloc, which moves a large block by remapping its pages: no second
// copy of the stack lies beside the first while it grows.
bool CXmlDoc::NameStack::MakeRoom() {
  static_assert(std::is_trivially_copyable_v<Entry>);
  if (m_depth < m_room) return true;
  const int room = m_room == 0 ? 7 : 2 * m_room;
  void* grown = std::realloc(m_entries.get(), static_cast<std::size_t>(room) * sizeof(Entry));
  if (grown == nullptr) return false;  // the old block stays as it was
  static_cast<void>(m_entries.release());
  m_entries.reset(static_cast<Entry*>(grown));
  m_room = room;
  return true;
}

void CXmlDoc::NameStack::Push(std::string_view name, ElementPos element) {
  const auto start = static_cast<int>(name.data() - m_text.data());
  m_entries[m_depth++] = Entry{start, static_cast<int>(name.size()), element, -1, -1, -1};
}

std::string_view CXmlDoc::NameStack::Name(int depth) const {
  return std::string_view(m_text.data() + m_entries[depth].nameStart, m_entries[depth].nameLength);
}

int CXmlDoc::NameStack::Find(std::string_view token) {
  const int indexedFrom = std::max(0, m_depth - kDirectSearch);
  const int found = FindDirectly(token, m_depth, indexedFrom);
  if (found >= 0 || indexedFrom == 0) return found;
  IndexTo(indexedFrom);
  // Every run lies among the names that begin with the token, below the first of them met.
  // The tree may also hold some of the innermost tags, which did not match just now.
  const int top = TopOfRun(m_root, token, kAnyFollower);
  if (top < 0) return -1;
  int innermost = -1;
  for (const char next : kFollowers) innermost = std::max(innermost, InnermostIn(top, token, next));
  return innermost;
}

// The innermost match among the tags from depth `from` - 1 down to `to`.
int CXmlDoc::NameStack::FindDirectly(std::string_view token, int from, int to) const {
  for (int depth = from - 1; depth >= to; --depth) {
    if (NameEquals(token, Name(depth))) return depth;
  }
  return -1;
}

// The first node inside the run of names `token` closes by `next` on the way down from
// `root`, which heads all nodes of the run; -1 when the run is empty.
int CXmlDoc::NameStack::TopOfRun(int root, std::string_view token, int next) const {
  int node = root;
  for (int order; node >= 0 && (order = Against(Name(node), token, next)) != 0;) {
    node = order < 0 ? m_entries[node].right : m_entries[node].left;
  }
  return node;
}

// The innermost tag below `root` whose name lies in the run `token` closes by `next`: down to
// the run's first node, then along the run's two edges below it, taking the subtrees that
// lie wholly inside.
int CXmlDoc::NameStack::InnermostIn(int root, std::string_view token, char next) const {
  auto against = [&](int node) { return Against(Name(node), token, next); };
  auto innermost = [&](int node) { return node >= 0 ? m_entries[node].innermost : -1; };
  const int top = TopOfRun(root, token, next);
  if (top < 0) return -1;
  int found = top;
  for (int node = m_entries[top].left; node >= 0;) {  // the run's start
    const Entry& entry = m_entries[node];
    if (against(node) < 0) {
      node = entry.right;
      continue;
    }
    found = std::max({found, node, innermost(entry.right)});
    node = entry.left;
  }
  for (int node = m_entries[top].right; node >= 0;) {  // the run's end
    const Entry& entry = m_entries[node];
    if (against(node) > 0) {
      node = entry.left;
      continue;
    }
    found = std::max({found, node, innermost(entry.left)});
    node = entry.right;
  }
  return found;
}

void CXmlDoc::NameStack::IndexTo(int depth) {
  for (; m_indexed < depth; ++m_indexed) m_root = Insert(m_root, m_indexed);
}

// Drops the tags from `depth` on; those in the tree leave it, the innermost first.
void CXmlDoc::NameStack::DropTo(int depth) {
  for (; m_indexed > depth; --m_indexed) m_root = Erase(m_root, m_indexed - 1);
  m_depth = std::min(m_depth, depth);
}

// The tree's order: by name, then by depth.
bool CXmlDoc::NameStack::Before(int a, int b) const {
  const int order = Name(a).compare(Name(b));
  return order < 0 || (order == 0 && a < b);
}

// A hash of the depth, seeded anew for every parse: a text cannot choose names that line up
// with the priorities and make the tree a list.
std::uint32_t CXmlDoc::NameStack::Priority(int depth) const {
  std::uint64_t x = m_seed + static_cast<std::uint64_t>(depth) * 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>(x >> 32);
}

void CXmlDoc::NameStack::Update(int node) {
  Entry& entry = m_entries[node];
  entry.innermost = node;
  for (const int child : {entry.left, entry.right}) {
    if (child >= 0) entry.innermost = std::max(entry.innermost, m_entries[child].innermost);
  }
}

// The treap's operations; each returns the root of the subtree it changed. Their recursion
// goes as deep as the tree, which its priorities keep near 2 log2 n.
int CXmlDoc::NameStack::Insert(int root, int node) {
  if (root < 0 || Priority(node) > Priority(root)) {
    Split(root, node, m_entries[node].left, m_entries[node].right);
    Update(node);
    return node;
  }
  Entry& entry = m_entries[root];
  int& side = Before(node, root) ? entry.left : entry.right;
  side = Insert(side, node);
  Update(root);
  return root;
}

// Splits the subtree at `root` into the nodes before `node` and those after it.
void CXmlDoc::NameStack::Split(int root, int node, int& before, int& after) {
  if (root < 0) {
    before = after = -1;
    return;
  }
  Entry& entry = m_entries[root];
  if (Before(root, node)) {
    Split(entry.right, node, entry.right, after);
    before = root;
  } else {
    Split(entry.left, node, before, entry.left);
    after = root;
  }
  Update(root);
}

int CXmlDoc::NameStack::Erase(int root, int node) {
  Entry& entry = m_entries[root];
  if (root == node) return Merge(entry.left, entry.right);
  int& side = Before(node, root) ? entry.left : entry.right;
  side = Erase(side, node);
  Update(root);
  return root;
}

// Joins two subtrees, all of `before` ordered before all of `after`.
int CXmlDoc::NameStack::Merge(int before, int after) {
  if (before < 0 || after < 0) return before < 0 ? after : before;
  if (Priority(before) > Priority(after)) {
    m_entries[before].right = Merge(m_entries[before].right, after);
    Update(before);
    return before;
  }
  m_entries[after].left = Merge(before, m_entries[after].left);
  Update(after);
  return after;
}
