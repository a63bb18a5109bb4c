// Editing in place: new elements and attributes are spliced into the text as markup, a new
// record is linked into the index, and the offsets behind the edit are shifted. Elements go
// one per line, lines ended by "\r\n", without indentation.
#include <climits>
#include <string>

#include "platform/codepage/codepage.h"
#include "xml/entities.h"
#include "xml/node_scanner.h"
#include "xml/whitespace.h"
#include "xml/xml_doc.h"

namespace {

constexpr int kNoLineBreak = 0x02;
constexpr int kAsChild = 0x4000;
constexpr const char* kLineBreak = "\r\n";

// True when the byte before `offset` is a lead byte that the next byte would complete: a
// parse reads a lead byte and whatever follows it as one character. A byte that is no lead
// byte always ends a character, so the lead bytes in a row before `offset` pair up from the
// first one on, and an odd count leaves the last one waiting.
bool AwaitsTrailByte(std::string_view text, int offset) {
  const platform::LeadByteTable& lead = platform::ActiveLeadBytes();
  int at = offset;
  while (at > 0 && lead[static_cast<unsigned char>(text[at - 1])]) --at;
  return (offset - at) % 2 == 1;
}

}  // namespace

// The request InsertElement passes to InsertNodeText.
struct CXmlDoc::NodeInsert {
  int offset = 0;          // out: where the new element's text starts
  int replacedLength = 0;  // out
  int flags = 0;
  std::string text;  // in: the element's markup; out: the text spliced in
};

bool CXmlDoc::AddElement(const char* name, const char* data, int flags) {
  return InsertElement(name, data, flags & ~kAsChild);
}

bool CXmlDoc::AddChildElement(const char* name, const char* data, int flags) {
  if (m_iPos == 0) return false;
  return InsertElement(name, data, flags | kAsChild);
}

bool CXmlDoc::AddChildElement(const char* name, int value, int flags) {
  return AddChildElement(name, std::to_string(value).c_str(), flags);
}

bool CXmlDoc::SetAttribute(const char* name, int value, int flags) {
  return SetAttribute(name, std::to_string(value).c_str(), flags);
}

// True when the text may grow by `growth` bytes and still be indexed with 32-bit offsets.
bool CXmlDoc::FitsText(std::int64_t growth) const {
  return static_cast<std::int64_t>(m_strDoc.size()) + growth < INT_MAX - 1;
}

bool CXmlDoc::InsertElement(const char* name, const char* data, int flags) {
  if (name == nullptr) return false;
  const bool asChild = (flags & kAsChild) != 0;
  const ElementPos parent = asChild ? m_iPos : m_iPosParent;
  ElementPos reference = asChild ? m_iPosChild : m_iPos;
  // An unended parent has no end tag to write before, and writing into its start tag would
  // corrupt it.
  if (parent != 0 && reference == 0 && Rec(parent).Has(kUnended)) return false;

  const std::string tagName(name);
  const bool hasData = data != nullptr && *data != '\0';
  std::string markup = "<" + tagName;
  if (hasData) {
    markup.append(">").append(EscapeText(data)).append("</").append(tagName).append(">");
  } else {
    markup.append("/>");
  }
  const int nameLength = static_cast<int>(tagName.size());
  const int startTag = hasData ? nameLength + 2 : static_cast<int>(markup.size());
  const int endTag = hasData ? nameLength + 3 : 0;
  const std::int64_t parentEndTag = parent != 0 ? GetTagName(parent).size() + 3 : 0;
  if (startTag > kMaxStartTagLength || endTag > kMaxEndTagLength ||
      parentEndTag > kMaxEndTagLength || !FitsText(markup.size() + parentEndTag + 8)) {
    return false;  // larger than the index's fields can describe
  }
  const ElementPos element = NewElementSlot();
  if (element == 0) return false;

  NodeInsert insert;
  insert.flags = flags;
  insert.text = markup;
  const int replaced = InsertNodeText(parent, reference, insert);
  ElementRecord& record = Rec(element);
  record = ElementRecord{};
  record.start = insert.offset;
  record.length = static_cast<int>(markup.size());
  record.SetTagLengths(startTag, endTag);
  LinkElement(parent, reference, element);
  AdjustOffsets(element, static_cast<int>(insert.text.size()) - replaced);
  if (asChild) {
    SetPosition(m_iPosParent, m_iPos, element);
  } else {
    SetPosition(parent, element, 0);
  }
  return true;
}

int CXmlDoc::InsertNodeText(ElementPos parent, ElementPos& previous, NodeInsert& insert) {
  const ElementRecord& p = Rec(parent);
  const bool emptyParent = parent != 0 && p.length == p.StartTagLength();
  const bool lineBreak = (insert.flags & kNoLineBreak) == 0;
  int offset = previous != 0 ? Rec(previous).End()
               : emptyParent ? p.start + p.StartTagLength() - 1
                             : p.End() - p.EndTagLength();
  if (lineBreak && !emptyParent) {
    // Past the line break ending the line before, when only whitespace follows there.
    int at = offset;
    while (at < static_cast<int>(m_strDoc.size()) && IsXmlWhitespace(m_strDoc[at])) ++at;
    if (at == static_cast<int>(m_strDoc.size()) || m_strDoc[at] == '<') offset = at;
  }
  if (previous == 0 && p.firstChild != 0) previous = Rec(p.firstChild).previous;
  if (lineBreak) {
    insert.text += kLineBreak;
    if (emptyParent) offset += 2;
  }
  insert.offset = offset;
  if (!emptyParent) {
    // The end of a text may be a lone lead byte, which would take the new "<" as its trail
    // byte: a line break of its own goes first, so that the markup starts a character.
    if (AwaitsTrailByte(m_strDoc, offset)) {
      insert.text.insert(0, kLineBreak);
      insert.offset += 2;
    }
    ReplaceText(offset, 0, insert.text);
    return insert.replacedLength = 0;
  }
  // <x/> becomes <x>, the new element, </x>: the "/" is replaced.
  const std::string name = EndTagName(parent);
  insert.text = (lineBreak ? ">\r\n" : ">") + insert.text + "</" + name;
  ElementRecord& opened = Rec(parent);
  ReplaceText(opened.start + opened.StartTagLength() - 2, 1, insert.text);
  opened.SetTagLengths(opened.StartTagLength() - 1, static_cast<int>(name.size()) + 3);
  return insert.replacedLength = 1;
}

// The name for the end tag of an element that was empty: its tag name as read back, unless a
// parse would not match that to the start tag (a name such as "n<n"); then the start tag's
// name as the parser reads it, up to a blank, "/" or ">".
std::string CXmlDoc::EndTagName(ElementPos element) const {
  const std::string_view readBack = GetTagName(element);
  const ElementRecord& record = Rec(element);
  NodeScanner scanner(std::string_view(m_strDoc).substr(0, record.start + record.StartTagLength()),
                      m_nDocFlags, record.start);
  NodeInfo node;
  const bool startTag = scanner.NextNode(node) == kNodeStartTag;
  if (!startTag || NameEquals(readBack, scanner.Token())) return std::string(readBack);
  return std::string(scanner.Token());
}

void CXmlDoc::LinkElement(ElementPos parent, ElementPos previous, ElementPos element) {
  ElementRecord& added = Rec(element);
  added.parent = parent;
  if (previous != 0) {
    ElementRecord& before = Rec(previous);
    added.next = before.next;
    Rec(before.next != 0 ? before.next : Rec(parent).firstChild).previous = element;
    before.next = element;
    added.previous = previous;
  } else {
    Rec(parent).firstChild = element;
    added.Set(kFirstChild);
    added.next = 0;
    added.previous = element;
  }
  if (parent != 0) added.SetLevel(Rec(parent).Level() + 1);
}

// Adds `delta` to the start of `root` and of everything below it.
void CXmlDoc::ShiftSubtree(ElementPos root, int delta) {
  ElementPos node = root;
  for (;;) {
    Rec(node).start += delta;
    if (Rec(node).firstChild != 0) {
      node = Rec(node).firstChild;
      continue;
    }
    while (node != root && Rec(node).next == 0) node = Rec(node).parent;
    if (node == root) return;
    node = Rec(node).next;
  }
}

// After an edit at `element`, whose own fields are already updated: everything behind its
// start moves by `delta`, and every enclosing element grows by it.
void CXmlDoc::AdjustOffsets(ElementPos element, int delta) {
  if (delta == 0) return;
  for (ElementPos child = Rec(element).firstChild; child != 0; child = Rec(child).next) {
    ShiftSubtree(child, delta);
  }
  for (ElementPos at = element; at != 0; at = Rec(at).parent) {
    for (ElementPos sibling = Rec(at).next; sibling != 0; sibling = Rec(sibling).next) {
      ShiftSubtree(sibling, delta);
    }
    if (Rec(at).parent != 0) Rec(Rec(at).parent).length += delta;
  }
  Rec(0).length += delta;
}

void CXmlDoc::ReplaceText(int offset, int replacedLength, std::string_view text) {
  const std::size_t length = m_strDoc.size() - replacedLength + text.size();
  if (length > m_strDoc.capacity()) m_strDoc.reserve(length + length / 2 + 128);
  m_strDoc.replace(offset, replacedLength, text);
}

bool CXmlDoc::SetAttribute(const char* name, const char* value, int flags) {
  if (m_iPos == 0 || name == nullptr) return false;
  const std::string escaped = EscapeText(value != nullptr ? value : "", flags | kEscapeAttribute);
  ElementRecord& element = Rec(m_iPos);
  const int tagEnd = element.start + element.StartTagLength();
  // Never past the tag's closing ">" or "/>", whatever the scan made of odd quoting. An
  // unended element has no "/>": a slash before its ">" belongs to its last value.
  const bool empty = element.EndTagLength() == 0 && !element.Has(kUnended);
  const int closing = tagEnd - (m_strDoc[tagEnd - 2] == '/' && empty ? 2 : 1);
  NodeScanner scanner(std::string_view(m_strDoc).substr(0, tagEnd), m_nDocFlags, element.start + 1);
  std::string text;
  int offset = 0, replaced = 0;
  if (!scanner.FindAttribute(name)) {
    offset = std::min(scanner.Position(), closing);
    text.append(" ").append(name).append("=\"").append(escaped).append("\"");
  } else if (scanner.TokenStart() == scanner.FoundNameStart()) {
    offset = std::min(scanner.TokenEnd(), closing);  // a name without value gets one
    text.append("=\"").append(escaped).append("\"");
  } else {
    const int quote = (scanner.Flags() & kScannerQuoted) != 0 ? 1 : 0;
    offset = std::min(scanner.TokenStart() - quote, closing);
    replaced = std::min(scanner.TokenEnd() + quote, closing) - offset;
    text.append("\"").append(escaped).append("\"");
  }
  // In an element with an end tag, a "/" right before the closing ">" is a stray byte the
  // parser read as nothing: text written in front of it would make the two an empty
  // element's "/>" and take the element's content away from it, so the slash goes.
  const bool ended = element.EndTagLength() != 0;
  if (ended && replaced == 0 && offset == closing - 1 && m_strDoc[offset] == '/') replaced = 1;
  const int delta = static_cast<int>(text.size()) - replaced;
  if (element.StartTagLength() + delta > kMaxStartTagLength || !FitsText(delta)) return false;
  ReplaceText(offset, replaced, text);
  element.SetTagLengths(element.StartTagLength() + delta, element.EndTagLength());
  element.length += delta;
  AdjustOffsets(m_iPos, delta);
  return true;
}
