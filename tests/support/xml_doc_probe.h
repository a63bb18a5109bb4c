// Looks inside a CXmlDoc for tests: its positions, its index, and whether the index still
// describes the text it holds.
#pragma once

#include <string>
#include <vector>

#include "xml/element_index.h"
#include "xml/xml_doc.h"

class XmlDocProbe {
 public:
  explicit XmlDocProbe(const CXmlDoc& doc) : m_doc(doc) {}

  ElementPos Parent() const { return m_doc.m_iPosParent; }
  ElementPos Main() const { return m_doc.m_iPos; }
  ElementPos Child() const { return m_doc.m_iPosChild; }
  int NodeType() const { return m_doc.m_nNodeType; }
  int Count() const { return m_doc.m_pElemIndex->Count(); }
  const ElementRecord& Record(ElementPos pos) const { return m_doc.Rec(pos); }
  std::string TagName(ElementPos pos) const { return std::string(m_doc.GetTagName(pos)); }
  // The element's whole text, from its "<" through its length.
  std::string Markup(ElementPos pos) const {
    return m_doc.GetText().substr(Record(pos).start, Record(pos).length);
  }

  // Elements in document order, walking the links from the document record.
  std::vector<ElementPos> InOrder() const {
    std::vector<ElementPos> order;
    std::vector<ElementPos> stack;
    for (ElementPos at = Record(0).firstChild; at != 0 || !stack.empty();) {
      if (at == 0) {
        at = Record(stack.back()).next;
        stack.pop_back();
        continue;
      }
      order.push_back(at);
      stack.push_back(at);
      at = Record(at).firstChild;
    }
    return order;
  }

  // An outline of the index, one line per element in document order: its level in the
  // tree, its markup and its tag lengths. Two documents with the same outline are indexed
  // alike.
  std::string Outline() const {
    std::string outline;
    std::vector<ElementPos> ancestors;
    for (ElementPos at : InOrder()) {
      while (!ancestors.empty() && ancestors.back() != Record(at).parent) ancestors.pop_back();
      outline += std::string(ancestors.size(), ' ') + Markup(at) + " " +
                 std::to_string(Record(at).StartTagLength()) + "/" +
                 std::to_string(Record(at).EndTagLength()) + "\n";
      ancestors.push_back(at);
    }
    return outline + "document " + std::to_string(Record(0).length) + "\n";
  }

 private:
  const CXmlDoc& m_doc;
};

// The outline of `doc` against that of a fresh parse of its text: after an edit they must be
// the same.
inline std::string ReparsedOutline(const CXmlDoc& doc) {
  CXmlDoc fresh;
  fresh.SetText(doc.GetText().c_str());
  return XmlDocProbe(fresh).Outline();
}
