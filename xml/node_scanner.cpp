// The node scanner's states: text, tag open, bang, document type declaration, and the
// search for a token's terminator with the quoting rules of each kind of token.
#include "xml/node_scanner.h"

#include <array>
#include <cstring>

#include "platform/codepage/codepage.h"
#include "xml/result_record.h"
#include "xml/whitespace.h"

namespace {

// Returned by the tag scan when it finds "<!D": the document type declaration goes on.
constexpr int kDocTypeOpens = 100;
// Returned for a token cut off by the end of the text, after its finding is written.
constexpr int kUnterminated = -3;
constexpr int kNoCharacter = -1;

bool IsTagNameStart(int c) {
  return (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x61;
}
// What may stand before the slash of "/>" for the start tag to be an empty element.
bool IsBeforeSlash(int c) {
  return c == kNoCharacter || IsXmlWhitespace(c) || c == '"' || c == '\'';
}

// Classes of bytes inside tags and text.
enum TagByte : unsigned char { kPlainByte, kBlank, kEquals, kQuote, kOpen, kClose, kSlash };

constexpr std::array<unsigned char, 256> MakeTagBytes() {
  std::array<unsigned char, 256> table{};
  table[' '] = table['\t'] = table['\n'] = table['\r'] = kBlank;
  table['='] = kEquals;
  table['"'] = table['\''] = kQuote;
  table['<'] = kOpen;
  table['>'] = kClose;
  table['/'] = kSlash;
  return table;
}
constexpr std::array<unsigned char, 256> kTagBytes = MakeTagBytes();

const char* UnterminatedType(int kind) {
  switch (kind) {
    case kNodeStartTag: return "start_tag";
    case kNodeEndTag: return "end_tag";
    case kNodeCData: return "cdata_section";
    case kNodeProcessingInstruction: return "processing_instruction";
    case kNodeComment: return "comment";
    default: return "tag";
  }
}

}  // namespace

bool NameEquals(std::string_view token, std::string_view name, bool ignoreCase) {
  if (name.size() < token.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != name[i] && !(ignoreCase && lower(token[i]) == lower(name[i]))) return false;
  }
  return name.size() == token.size() || IsNameDelimiter(name[token.size()]);
}

// The token being scanned behind a "<".
struct NodeScanner::Markup {
  int start;                     // offset of the "<"
  int kind = kNodeError;         // what it turned out to be
  const char* terminator = ">";  // what ends it
  bool inDocType = false;        // inside a document type declaration
  int docTypeStart = 0;          // that declaration's "<"
};

NodeScanner::NodeScanner(std::string_view text, unsigned flags, int position)
    : m_text(text),
      m_length(static_cast<int>(text.size())),
      m_position(position),
      m_flags(flags),
      m_lead(platform::ActiveLeadBytes().data()),
      m_byteWise(!platform::HasLeadBytes(platform::kActiveCodePage)) {}

int NodeScanner::Step(int at) const {
  return m_lead[static_cast<unsigned char>(m_text[at])] && at + 1 < m_length ? at + 2 : at + 1;
}

int NodeScanner::NextNode(NodeInfo& node) {
  node.findings.clear();
  node.nodeFlags = 0;
  const int start = m_position;
  int kind = kNodeEndOfText;
  if (m_position >= m_length) {
    node.kind = kind, node.start = 0, node.length = 0;
    return kind;
  }
  kind = m_text[m_position] == '<' ? ScanMarkup(node) : ScanText();
  node.kind = kind, node.start = start, node.length = m_position - start;
  return kind;
}

// Text and whitespace runs: they end before "<", and text also just after ">".
int NodeScanner::ScanText() {
  const char* text = m_text.data();
  const int length = m_length;
  int at = m_position;
  if (m_byteWise && kTagBytes[static_cast<unsigned char>(text[at])] != kBlank) {
    // Text in a code page without lead bytes: up to the next "<", or just after a ">".
    const char* limit = text + NextOpen(at);
    const char* close = static_cast<const char*>(std::memchr(text + at, '>', limit - (text + at)));
    m_position = static_cast<int>(close != nullptr ? close + 1 - text : limit - text);
    return kNodeText;
  }
  bool whitespaceOnly = true;
  while (at < length) {
    const auto c = static_cast<unsigned char>(text[at]);
    const unsigned char kind = kTagBytes[c];
    if (kind == kPlainByte) {  // most of every text
      whitespaceOnly = false;
      at += m_lead[c] && at + 1 < length ? 2 : 1;
      continue;
    }
    if (c == '<') break;
    if (kind != kBlank) whitespaceOnly = false;
    ++at;
    if (c == '>') break;
  }
  m_position = at;
  return whitespaceOnly ? kNodeWhitespace : kNodeText;
}

// The offset of the first "<" at or after `at`, or the text length. A run of text tokens
// that each end just after a ">" asks for the same "<" again and again: it is searched for
// once, and kept while the scan lies between where the search began and what it found.
int NodeScanner::NextOpen(int at) {
  if (at < m_openSearchedFrom || at > m_nextOpen) {
    const void* open = std::memchr(m_text.data() + at, '<', m_length - at);
    m_openSearchedFrom = at;
    m_nextOpen = open != nullptr ? static_cast<int>(static_cast<const char*>(open) - m_text.data())
                                 : m_length;
  }
  return m_nextOpen;
}

int NodeScanner::ScanMarkup(NodeInfo& node) {
  Markup markup{m_position};
  ++m_position;
  int kind = ScanTag(markup, node);
  if (kind == kDocTypeOpens) kind = ScanDocType(markup, node);
  return kind == kUnterminated ? kNodeError : kind;
}

// Tag open: the character after "<" decides the kind of token.
int NodeScanner::ScanTag(Markup& markup, NodeInfo& node) {
  if (m_position >= m_length) return Unterminated(markup, node);
  const auto c = static_cast<unsigned char>(m_text[m_position]);
  if (IsTagNameStart(c)) {
    markup.kind = kNodeStartTag;
  } else if (c == '/' || c == '?') {
    markup.kind = c == '/' ? kNodeEndTag : kNodeProcessingInstruction;
    markup.terminator = c == '/' ? ">" : "?>";
    ++m_position;
  } else if (c == '!') {
    ++m_position;
    return ScanBang(markup, node);
  } else {
    AppendResult(node.findings, "first_tag_syntax", nullptr, 0, markup.start);
    return SearchTerminator(markup, node);
  }
  if (!ReadName()) return Unterminated(markup, node);
  return SearchTerminator(markup, node);
}

// After "<!": comments, CDATA sections, the document type declaration and, inside it,
// markup declarations. Only the first letter that tells them apart is checked.
int NodeScanner::ScanBang(Markup& markup, NodeInfo& node) {
  if (m_position >= m_length) return Unterminated(markup, node);
  const char c = m_text[m_position];
  auto begin = [&](int kind, const char* terminator) {
    markup.kind = kind, markup.terminator = terminator;
    ++m_position;
    return SearchTerminator(markup, node);
  };
  auto fail = [&](const char* finding) {
    AppendResult(node.findings, finding, nullptr, 0, markup.start);
    return SearchTerminator(markup, node);  // from the bad character on
  };
  auto second = [&](char expected) {
    ++m_position;
    return m_position < m_length && m_text[m_position] == expected;
  };
  if (c == '-') {
    if (second('-')) return begin(kNodeComment, "-->");
    return m_position < m_length ? fail("comment_tag_syntax") : Unterminated(markup, node);
  }
  if (markup.inDocType) {
    if (c == 'A' || c == 'E' || c == 'N') return begin(kNodeDocType, ">");
    return fail("doctype_tag_syntax");
  }
  if (c == '[') {
    if (second('C')) return begin(kNodeCData, "]]>");
    return m_position < m_length ? fail("cdata_section_syntax") : Unterminated(markup, node);
  }
  if (c == 'D') {
    ++m_position;
    return kDocTypeOpens;
  }
  return fail("exclamation_tag_syntax");
}

// Inside a document type declaration: inner tokens are read by the usual rules and the scan
// goes on after them; a ">" at this level ends the whole declaration.
int NodeScanner::ScanDocType(Markup& markup, NodeInfo& node) {
  markup.inDocType = true;
  markup.kind = kNodeDocType;
  markup.docTypeStart = markup.start;
  while (m_position < m_length) {
    const char c = m_text[m_position];
    if (c == '>') {
      ++m_position;
      node.nodeFlags = 0;
      return kNodeDocType;
    }
    if (c == '<') {
      Markup inner{m_position};
      inner.inDocType = true, inner.docTypeStart = markup.start;
      ++m_position;
      if (ScanTag(inner, node) == kUnterminated) return kUnterminated;
      continue;
    }
    m_position = Step(m_position);
  }
  return Unterminated(markup, node);
}

// The rest of a token up to its terminator, with the quoting of its kind.
int NodeScanner::SearchTerminator(Markup& markup, NodeInfo& node) {
  if (markup.kind == kNodeStartTag || markup.kind == kNodeError) {
    return SearchTagEnd(markup, node);
  }
  const bool declaration = markup.kind == kNodeDocType;
  const bool shortTerminator = markup.terminator[1] == '\0';
  char quote = 0;
  while (m_position < m_length) {
    const char c = m_text[m_position];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '>' && (shortTerminator || EndsLongTerminator(markup))) {
      ++m_position;
      return markup.kind;
    } else if (declaration && (c == '"' || c == '\'')) {
      quote = c;  // markup declarations quote with either kind, one at a time
    }
    m_position = Step(m_position);
  }
  return Unterminated(markup, node);
}

// Start tags and error tokens: a quote opens a value only after "=" (blanks between), and a
// ">" inside a value does not end the tag; an error token ends before the next "<" anyway.
// Most bytes are none of these, and are passed over in a tight loop.
int NodeScanner::SearchTagEnd(Markup& markup, NodeInfo& node) {
  // Locals, not members, in this loop: the compiler cannot keep members in registers while
  // it writes through char pointers.
  const char* text = m_text.data();
  const int length = m_length;
  const bool* lead = m_lead;
  auto step = [&](int at) {
    return lead[static_cast<unsigned char>(text[at])] && at + 1 < length ? at + 2 : at + 1;
  };
  const bool error = markup.kind == kNodeError;
  const int afterName = m_position;
  int at = m_position;
  bool expectValue = false;
  while (at < length) {
    const auto c = static_cast<unsigned char>(text[at]);
    switch (kTagBytes[c]) {
      case kPlainByte:
      case kSlash:
        expectValue = false;
        at = step(at);
        break;
      case kBlank: ++at; break;
      case kEquals:
        expectValue = true;
        ++at;
        break;
      case kQuote:
        ++at;
        if (!expectValue) break;
        expectValue = false;
        if (m_byteWise && !error) {  // a quoted value, found in one search
          const void* close = std::memchr(text + at, c, length - at);
          at = close != nullptr ? static_cast<int>(static_cast<const char*>(close) - text) : length;
        }
        while (at < length && text[at] != static_cast<char>(c)) {
          if (error && text[at] == '<') return m_position = at, kNodeError;
          at = step(at);
        }
        if (at < length) ++at;
        break;
      case kOpen:
        if (error) return m_position = at, kNodeError;  // ends before the next "<"
        expectValue = false;
        ++at;
        break;
      default:  // ">"
        m_position = at + 1;
        if (markup.kind == kNodeStartTag && ClosesEmpty(afterName)) {
          node.nodeFlags |= kNodeEmptyElement;
        }
        return markup.kind;
    }
  }
  m_position = at;
  return Unterminated(markup, node);
}

// Whether the ">" just read closes an empty element: a "/" right before it, and before that
// slash nothing of the tag after its name, a blank or a quote. Trail bytes are never any of
// these, so the bytes can be looked at directly.
bool NodeScanner::ClosesEmpty(int afterName) const {
  const int slash = m_position - 2;
  if (slash < afterName || m_text[slash] != '/') return false;
  return slash == afterName || IsBeforeSlash(static_cast<unsigned char>(m_text[slash - 1]));
}

// A ">" ends a longer terminator when the bytes before it are the rest of it; the compared
// bytes may overlap the token's opening, but never reach before the text.
bool NodeScanner::EndsLongTerminator(const Markup& markup) const {
  const int rest = static_cast<int>(std::strlen(markup.terminator)) - 1;
  if (m_position <= rest + 1) return false;
  return m_text.compare(m_position - rest, rest, markup.terminator, rest) == 0;
}

// A tag name: up to whitespace, "/" or ">". False when the text ends first.
bool NodeScanner::ReadName() {
  const char* text = m_text.data();
  const int length = m_length;
  int at = m_position;
  for (;;) {
    if (at >= length) break;
    const auto c = static_cast<unsigned char>(text[at]);
    const unsigned char kind = kTagBytes[c];
    if (kind == kBlank || kind == kSlash || kind == kClose) break;
    at += m_lead[c] && at + 1 < length ? 2 : 1;
  }
  m_tokenStart = m_position, m_tokenLength = at - m_position;
  m_position = at;
  return at < length;
}

int NodeScanner::Unterminated(const Markup& markup, NodeInfo& node) {
  const bool docType = markup.inDocType || markup.kind == kNodeDocType;
  AppendResult(node.findings, "unterminated_tag_syntax",
               docType ? "document_type" : UnterminatedType(markup.kind), kResultType,
               docType ? markup.docTypeStart : markup.start);
  m_position = m_length;
  return kUnterminated;
}

// One token inside a start tag: a quoted string (without its quotes), or a run up to a
// delimiter, which is " /=>?" for names and whitespace or ">" for values after "=". A token
// of no characters takes one, so "=" and "/" are tokens of their own.
void NodeScanner::ReadAttributeToken(bool value) {
  const char first = m_text[m_position];
  if (first == '"' || first == '\'') {
    const int start = ++m_position;
    while (m_position < m_length && m_text[m_position] != first) m_position = Step(m_position);
    m_tokenStart = start, m_tokenLength = m_position - start;
    if (m_position < m_length) ++m_position;
    m_flags |= kScannerQuoted;
    return;
  }
  auto ends = [value](char c) {
    return IsXmlWhitespace(c) || c == '>' || (!value && (c == '/' || c == '=' || c == '?'));
  };
  const int start = m_position;
  while (m_position < m_length && !ends(m_text[m_position])) m_position = Step(m_position);
  if (m_position == start) m_position = Step(m_position);
  m_tokenStart = start, m_tokenLength = m_position - start;
  m_flags &= ~kScannerQuoted;
}

// Whether the token just read, not quoted, ends the tag: it starts with "/", ">" or "?".
// In a start tag the parser reads a "/" or "?" after "=" as part of a value, and so does this
// search, so that an edit never takes such a value for the tag's end; but the slash of an
// empty element's "/>" ends the tag there too. A quoted token is always a value.
bool NodeScanner::EndsTag(bool afterEquals, bool instruction) const {
  const char first = m_text[m_tokenStart];
  if (first == '>') return true;
  if (first != '/' && first != '?') return false;
  if (!afterEquals || instruction) return true;
  const int after = TokenEnd();
  return Token() == "/" && after < m_length && m_text[after] == '>' &&
         IsXmlWhitespace(m_text[m_tokenStart - 1]);
}

bool NodeScanner::FindAttribute(std::string_view name) {
  bool tagName = true, found = false, valueNext = false, instruction = false;
  int previousEnd = m_position, foundLength = 0;
  for (;;) {
    const int gapStart = m_position;
    while (m_position < m_length && IsXmlWhitespace(m_text[m_position])) ++m_position;
    if (m_position >= m_length) break;
    ReadAttributeToken(valueNext);
    const bool quoted = (m_flags & kScannerQuoted) != 0;
    if (tagName) {
      tagName = false, previousEnd = m_position;
      instruction = m_text[m_tokenStart] == '?';  // "?" ends name tokens: "<?xml" gives "?"
      continue;
    }
    if (!quoted && EndsTag(valueNext, instruction)) {
      m_position = previousEnd;
      break;
    }
    // The position to go back to stays before a "=": were the tag to end right behind it,
    // anything an edit wrote there would become its value.
    if (!quoted && !valueNext && Token() == "=") {
      valueNext = true;
      continue;
    }
    const bool isValue = valueNext || quoted;
    valueNext = false;
    if (found) {
      if (isValue) return true;
      break;  // another name: the attribute found has no value
    }
    if (!isValue && TokenEquals(name)) {
      found = true, m_nameStart = m_tokenStart, m_nameGap = m_tokenStart - gapStart;
      foundLength = m_tokenLength;
    }
    previousEnd = m_position;
  }
  if (found) m_tokenStart = m_nameStart, m_tokenLength = foundLength;
  return found;
}
