// The document's lifecycle: construction, new text, positions and record slots.
#include "xml/xml_doc.h"

#include <climits>
#include <cstring>

#include "xml/result_record.h"

CXmlDoc::CXmlDoc() : m_pElemIndex(std::make_unique<ElementIndex>()) {}

CXmlDoc::~CXmlDoc() = default;

bool CXmlDoc::SetText(const char* text) {
  m_strResult.clear();
  const std::size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length >= INT_MAX) {
    // Offsets are 32-bit: such a text cannot be indexed, and is not taken in part.
    text = nullptr;
    AppendResult(m_strResult, "text_too_long", nullptr, 0);
  }
  if (text == nullptr) {
    m_strDoc.clear();
    m_strDoc.shrink_to_fit();
    m_pElemIndex->Clear();
  } else {
    m_strDoc.assign(text, length);
  }
  const bool wellFormed = ParseDocument();
  return wellFormed && length < INT_MAX;
}

ElementPos CXmlDoc::SetPosition(ElementPos parent, ElementPos main, ElementPos child) {
  m_iPosParent = parent, m_iPos = main, m_iPosChild = child;
  m_nNodeType = main != 0 ? 1 : 0;
  return main;
}

void CXmlDoc::ResetPosition() {
  SetPosition(0, 0, 0);
}

// Returns the next free record, growing the index by half when it is full; 0 when the index
// cannot grow (memory or the 32-bit positions exhausted).
ElementPos CXmlDoc::NewElementSlot() {
  if (m_iPosFree >= m_pElemIndex->Count() && !ReserveElements(0)) return 0;
  return m_iPosFree++;
}

// n = 0: the next free slot and half as much again. Never shrinks the index.
bool CXmlDoc::ReserveElements(std::int64_t n) {
  if (n == 0) n = std::int64_t{m_iPosFree} + m_iPosFree / 2;
  n = std::max<std::int64_t>(n, std::int64_t{m_iPosFree} + 1);  // room for the next slot
  if (m_pElemIndex->Count() >= n) return true;
  return m_pElemIndex->Grow(n);
}
