// Navigation with the three positions, and reading the decoded text of an element.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/codepage/codepage.h"
#include "xml/entities.h"
#include "xml/node_scanner.h"
#include "xml/whitespace.h"
#include "xml/xml_doc.h"

namespace {

constexpr int kCDataOpening = 9;  // "<![CDATA["
constexpr int kCDataClosing = 3;  // "]]>"

constexpr std::array<bool, 256> MakeByteSet(std::string_view members) {
  std::array<bool, 256> set{};
  for (char c : members) set[static_cast<unsigned char>(c)] = true;
  return set;
}

// Where an element's tag name ends when it is read back from the document text; "[" and "]"
// belong to the name.
constexpr std::array<bool, 256> kElementNameEnds =
    MakeByteSet(std::string_view(" \t\n\r!\"'/;<=>?\\\0", 15));
constexpr std::array<bool, 256> kPathDelimiters = MakeByteSet(" /=[]");

bool IsElementNameEnd(char c) {
  return kElementNameEnds[static_cast<unsigned char>(c)];
}
bool IsPathDelimiter(char c) {
  return kPathDelimiters[static_cast<unsigned char>(c)];
}

// A search path: null or "" for any element, else a name, optionally followed by a decimal
// index in brackets ("Name[0]"). The index only takes part in the byte comparison.
struct PathSpec {
  const char* text = nullptr;  // the caller's string, not copied
  bool any = true;
  bool valid = true;
};

// The index of "Name[12]": "0", or digits that do not start with "0", closed by "]" that ends
// the path.
bool IsValidIndex(const char* at) {
  if (*at++ != '[') return false;
  if (*at == '0') {
    ++at;
  } else {
    if (*at < '1' || *at > '9') return false;
    while (*at >= '0' && *at <= '9') ++at;
  }
  return at[0] == ']' && at[1] == '\0';
}

PathSpec ParsePath(const char* path) {
  PathSpec spec;
  if (path == nullptr || *path == '\0') return spec;
  spec.text = path, spec.any = false;
  const platform::LeadByteTable& lead = platform::ActiveLeadBytes();
  const char* at = path;
  while (*at != '\0' && !IsPathDelimiter(*at)) {
    at += lead[static_cast<unsigned char>(*at)] && at[1] != '\0' ? 2 : 1;
  }
  spec.valid = *at == '\0' || IsValidIndex(at);
  return spec;
}

}  // namespace

std::string_view CXmlDoc::GetTagName(ElementPos pos) const {
  if (pos == 0) return {};
  const ElementRecord& record = Rec(pos);
  const platform::LeadByteTable& lead = platform::ActiveLeadBytes();
  const int end = record.End();
  int at = record.start + 1;
  while (at < end && IsXmlWhitespace(m_strDoc[at])) ++at;
  const int nameStart = at;
  while (at < end && !IsElementNameEnd(m_strDoc[at])) {
    at += lead[static_cast<unsigned char>(m_strDoc[at])] && at + 1 < end ? 2 : 1;
  }
  return std::string_view(m_strDoc).substr(nameStart, at - nameStart);
}

// The first element after `after` (or the first child of `parent` when `after` is 0) that
// matches `path`; 0 when none does.
ElementPos CXmlDoc::FindSibling(ElementPos parent, ElementPos after, const char* path) const {
  const PathSpec spec = ParsePath(path);
  if (!spec.valid) return 0;
  ElementPos candidate = after != 0 ? Rec(after).next : Rec(parent).firstChild;
  for (; candidate != 0; candidate = Rec(candidate).next) {
    if (spec.any || NameEquals(GetTagName(candidate), spec.text)) return candidate;
  }
  return 0;
}

bool CXmlDoc::FindElement(const char* path) {
  if (m_pElemIndex->Count() == 0) return false;
  const ElementPos found = FindSibling(m_iPosParent, m_iPos, path);
  if (found == 0) return false;
  SetPosition(Rec(found).parent, found, 0);
  return true;
}

// Without a main element the first element of the parent level is selected first; when
// there is none, the search runs at the top level.
bool CXmlDoc::FindChildElement(const char* path) {
  if (m_pElemIndex->Count() == 0) return false;
  if (m_iPos == 0) FindElement();
  const ElementPos found = FindSibling(m_iPos, m_iPosChild, path);
  if (found == 0) return false;
  SetPosition(Rec(m_iPos).parent, m_iPos, found);
  return true;
}

bool CXmlDoc::EnterElement() {
  if (m_iPos == 0) return false;
  SetPosition(m_iPos, m_iPosChild, 0);
  return true;
}

bool CXmlDoc::LeaveElement() {
  if (m_iPosParent == 0) return false;
  SetPosition(Rec(m_iPosParent).parent, m_iPosParent, m_iPos);
  return true;
}

std::string CXmlDoc::GetChildText() const {
  return GetElementText(m_iPosChild);
}

std::string CXmlDoc::GetElementText(ElementPos pos) const {
  if (pos == 0) return {};
  const ElementRecord& record = Rec(pos);
  if (record.length == record.StartTagLength() || record.firstChild != 0) return {};
  const int contentStart = record.ContentStart();
  const int contentEnd = record.End() - record.EndTagLength();
  const char* content = m_strDoc.data() + contentStart;
  const int contentLength = contentEnd - contentStart;
  if (std::memchr(content, '<', contentLength) == nullptr) {
    return UnescapeText(content, contentLength, static_cast<int>(m_nDocFlags));
  }
  // Text around comments and CDATA sections; tokens are cut at the end of the content.
  std::string text;
  NodeScanner scanner(m_strDoc, m_nDocFlags, contentStart);
  NodeInfo node;
  while (scanner.Position() < contentEnd && scanner.NextNode(node) != kNodeEndOfText) {
    const int end = std::min(node.start + node.length, contentEnd);
    if (node.kind == kNodeText) {
      text += UnescapeText(m_strDoc.data() + node.start, end - node.start,
                           static_cast<int>(m_nDocFlags));
    } else if (node.kind == kNodeCData) {
      const int from = node.start + kCDataOpening;
      const int to = std::min(node.start + node.length - kCDataClosing, contentEnd);
      if (to > from) text.append(m_strDoc, from, to - from);
    }
  }
  return text;
}
