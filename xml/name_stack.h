// The parser's stack of open start tags, and the search for the one an end tag closes: the
// innermost few are compared directly, the others are found through a search tree of their
// names, so that a text of many open tags and unmatched end tags parses in n log n time with
// one small record per open tag.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "xml/xml_doc.h"

// The names of the start tags still open, innermost last. Names are kept as offsets into the
// document text, which does not change while it is parsed. Nothing here throws: growth that
// finds no memory is reported by MakeRoom.
class CXmlDoc::NameStack {
 public:
  explicit NameStack(std::string_view text);

  // Makes room for one more open tag. False when there is no memory for it.
  bool MakeRoom();
  // Opens a tag; MakeRoom must have said yes since the last Push.
  void Push(std::string_view name, ElementPos element);
  int Depth() const { return m_depth; }
  std::string_view Name(int depth) const;
  ElementPos Element(int depth) const { return m_entries[depth].element; }
  void DropTo(int depth);
  // The depth of the innermost open tag that an end tag named `token` closes (its name
  // NameEquals the token, case counting), or -1 when there is none.
  int Find(std::string_view token);

 private:
  // An open tag, and its node in the search tree of the tags below depth m_indexed. The
  // tree orders them by name, then depth; nodes are named by their depths (-1: none).
  struct Entry {
    int nameStart;
    int nameLength;
    ElementPos element;
    int left;
    int right;
    int innermost;  // the greatest depth in the subtree this node heads
  };
  int FindDirectly(std::string_view token, int from, int to) const;
  int TopOfRun(int root, std::string_view token, int next) const;
  int InnermostIn(int root, std::string_view token, char next) const;
  void IndexTo(int depth);
  bool Before(int a, int b) const;
  std::uint32_t Priority(int depth) const;
  void Update(int node);
  int Insert(int root, int node);
  void Split(int root, int node, int& before, int& after);
  int Erase(int root, int node);
  int Merge(int before, int after);

  struct Free {
    void operator()(Entry* entries) const { std::free(entries); }
  };

  std::string_view m_text;
  std::unique_ptr<Entry[], Free> m_entries;
  int m_room = 0;
  int m_depth = 0;
  // The tree holds the tags below this depth; it is built only when a search goes past the
  // innermost few, and only as far as it has to, so nested documents whose end tags match
  // never build it.
  int m_indexed = 0;
  int m_root = -1;
  std::uint64_t m_seed;  // of the nodes' priorities
};
