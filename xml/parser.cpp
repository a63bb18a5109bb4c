// The parser: matches start and end tags of the scanner's tokens and fills the element
// index in one pass, tolerating lone end tags and unended start tags.
#include <string_view>

#include "xml/name_stack.h"
#include "xml/node_scanner.h"
#include "xml/result_record.h"
#include "xml/xml_doc.h"

bool CXmlDoc::ParseDocument() {
  SetPosition(0, 0, 0);
  m_iPosFree = 1;
  ReserveElements(static_cast<std::int64_t>(m_strDoc.size()) / 64 + 8);
  if (m_pElemIndex->Count() == 0) return false;  // no memory even for the document record
  ElementRecord& document = Rec(0);
  document = ElementRecord{};
  if (!m_strDoc.empty()) {
    NodeScanner scanner(m_strDoc, m_nDocFlags);
    const ElementPos first = ParseElements(0, scanner);
    Rec(0).length = static_cast<int>(m_strDoc.size());
    if (first == 0) {
      AppendResult(m_strResult, "no_root_element", nullptr, 0);
    } else {
      Rec(0).firstChild = first;
      if (Rec(first).next != 0) AppendResult(m_strResult, "root_has_sibling", nullptr, 0);
    }
  }
  SetPosition(0, 0, 0);
  return CheckWellFormed();
}

// Marks the document ill-formed and the innermost open element as where it happened.
void CXmlDoc::NoteProblem(ElementPos current) {
  Rec(0).Set(kIllFormed);
  Rec(current).Set(kSyntaxProblem);
}

ElementPos CXmlDoc::ParseElements(ElementPos parent, NodeScanner& scanner) {
  NameStack open(m_strDoc);
  ElementPos current = parent, first = 0;
  const int baseLevel = Rec(parent).Level();
  NodeInfo node;
  for (;;) {
    const int kind = scanner.NextNode(node);
    if (kind == kNodeStartTag) {
      // Tags longer than the record's fields, or beyond the index's limits, are not indexed;
      // nor are tags that stay open when the name stack finds no memory for them.
      const bool opens = (node.nodeFlags & kNodeEmptyElement) == 0;
      const ElementPos element =
          node.length <= kMaxStartTagLength && (!opens || open.MakeRoom()) ? NewElementSlot() : 0;
      if (element == 0) {
        AppendResult(m_strResult, "tag_not_indexed", nullptr, 0, node.start);
        NoteProblem(current);
        continue;
      }
      if (first == 0) first = element;
      ElementRecord& record = Rec(element);
      record = ElementRecord{};
      record.start = node.start;
      record.length = node.length;
      record.SetTagLengths(node.length, 0);
      const ElementPos firstChild = Rec(current).firstChild;
      LinkElement(current, firstChild != 0 ? Rec(firstChild).previous : 0, element);
      record.SetLevel(baseLevel + open.Depth());
      if (opens) {
        open.Push(scanner.Token(), element);
        current = element;
      }
    } else if (kind == kNodeEndTag) {
      if (node.length > kMaxEndTagLength) {  // longer than its field: its element stays open
        NoteProblem(current);
        AppendResult(m_strResult, "tag_not_indexed", nullptr, 0, node.start);
        continue;
      }
      const int depth = open.Find(scanner.Token());
      if (depth < 0) {
        NoteProblem(current);
        AppendFinding("lone_end_tag", scanner.Token(), node.start);
        continue;
      }
      const ElementPos matched = open.Element(depth);
      ElementRecord& record = Rec(matched);
      record.SetTagLengths(record.StartTagLength(), node.length);
      record.length = node.start + node.length - record.start;
      CloseUnended(open, depth + 1, node.start + 1);
      current = record.parent;
      open.DropTo(depth);
    } else if (kind == kNodeError) {
      NoteProblem(current);
      if (m_strResult.size() < kResultTextLimit) m_strResult += node.findings;
    } else if (kind == kNodeEndOfText) {
      CloseUnended(open, 0, static_cast<int>(m_strDoc.size()));
      return first;
    }
  }
}

// Closes the open elements from `from` to the innermost as unended: each ends with its start
// tag, and its children become its following siblings. Closing them one by one, innermost
// first, hands the same children up again and again; the result is one flat run under the
// outermost one's parent (each element followed by its former children), built in one pass.
void CXmlDoc::CloseUnended(const NameStack& open, int from, int closedAt) {
  if (from >= open.Depth()) return;
  Rec(0).Set(kIllFormed);
  const ElementPos parent = Rec(open.Element(from)).parent;
  ElementPos last = 0;
  bool syntaxProblem = false;
  for (int depth = from; depth < open.Depth(); ++depth) {
    const ElementPos element = open.Element(depth);
    ElementRecord& record = Rec(element);
    record.SetTagLengths(record.StartTagLength(), 0);
    record.length = record.StartTagLength();
    record.Set(kUnended);
    syntaxProblem |= record.Has(kSyntaxProblem);
    record.Clear(kSyntaxProblem);  // the mark moves up to the parent
    record.parent = parent;
    last = element;
    if (const ElementPos moved = record.firstChild; moved != 0) {
      Rec(moved).Clear(kFirstChild);
      Rec(moved).previous = element;
      record.next = moved;
      record.firstChild = 0;
      // The next open element is the last child: it is handled by the next round.
      const ElementPos nextOpen = depth + 1 < open.Depth() ? open.Element(depth + 1) : 0;
      for (ElementPos child = moved; child != nextOpen && child != 0; child = Rec(child).next) {
        Rec(child).parent = parent;
        last = child;
      }
    }
  }
  if (syntaxProblem) Rec(parent).Set(kSyntaxProblem);
  Rec(Rec(parent).firstChild).previous = last;
  for (int depth = open.Depth() - 1; depth >= from; --depth) {
    AppendFinding("unended_start_tag", open.Name(depth), Rec(open.Element(depth)).start, closedAt);
  }
}

// A finding naming a tag; the name is copied only while the result text takes findings.
void CXmlDoc::AppendFinding(const char* kind, std::string_view tagName, int offset, int offset2) {
  if (m_strResult.size() >= kResultTextLimit) return;
  AppendResult(m_strResult, kind, std::string(tagName).c_str(), 0, offset, offset2);
}

bool CXmlDoc::CheckWellFormed() const {
  if (m_pElemIndex->Count() == 0) return false;
  const ElementRecord& document = Rec(0);
  if (document.Has(kIllFormed)) return false;
  return document.firstChild != 0 && Rec(document.firstChild).next == 0;
}
