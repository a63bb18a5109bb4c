// The node scanner: a cursor that cuts document text into tokens (tags, text, comments,
// CDATA sections, processing instructions, document type declarations) and reads names and
// attributes inside a start tag. It never fails: bad markup becomes an error token with a
// finding. Every scan steps over double-byte characters of the active code page whole.
#pragma once

#include <string>
#include <string_view>

enum NodeKind : int {
  kNodeEndTag = 0,
  kNodeStartTag = 1,
  kNodeText = 2,
  kNodeWhitespace = 4,
  kNodeCData = 8,
  kNodeProcessingInstruction = 16,
  kNodeComment = 32,
  kNodeDocType = 64,
  kNodeError = -1,
  kNodeEndOfText = -2,
};

// Node flag: a start tag closed by "/>".
inline constexpr unsigned kNodeEmptyElement = 0x10000;
// Scanner flag: the last attribute token was quoted.
inline constexpr unsigned kScannerQuoted = 0x8000;

struct NodeInfo {
  int kind = kNodeEndOfText;
  int start = 0;   // offset of the token's first byte
  int length = 0;  // bytes in the token
  unsigned nodeFlags = 0;
  std::string findings;  // findings of this token alone
};

// True when `token` equals `name` over the token's length and the name ends there or goes
// on with one of " /=[]" (so the token "Name" equals "Name" and "Name[0]" but not "Names").
// With `ignoreCase`, ASCII letters compare without their case.
bool NameEquals(std::string_view token, std::string_view name, bool ignoreCase = false);
// The bytes after which a name may go on past a token NameEquals finds equal to it.
constexpr bool IsNameDelimiter(char c) {
  return c == ' ' || c == '/' || c == '=' || c == '[' || c == ']';
}

class NodeScanner {
 public:
  // Reads `text` from `position`; `flags` are the document flags, carried along.
  NodeScanner(std::string_view text, unsigned flags, int position = 0);

  // Reads the next token into `node` and returns its kind; the position moves behind it.
  int NextNode(NodeInfo& node);

  // With the position just after the "<" of a start tag: finds the attribute `name`. On
  // success the token is its value, or its name when it has none. On failure the position
  // is just behind the tag's last token, not counting a last "=" that has no value.
  bool FindAttribute(std::string_view name);

  // True when the current token equals `name` (NameEquals).
  bool TokenEquals(std::string_view name) const { return NameEquals(Token(), name, m_ignoreCase); }
  // Makes name comparisons ignore the case of ASCII letters.
  void IgnoreCase() { m_ignoreCase = true; }

  std::string_view Token() const { return m_text.substr(m_tokenStart, m_tokenLength); }
  int TokenStart() const { return m_tokenStart; }
  int TokenEnd() const { return m_tokenStart + m_tokenLength; }
  // Where the attribute name found by FindAttribute began.
  int FoundNameStart() const { return m_nameStart; }
  int Position() const { return m_position; }
  unsigned Flags() const { return m_flags; }

 private:
  struct Markup;
  int ScanText();
  int NextOpen(int at);
  int ScanMarkup(NodeInfo& node);
  int ScanTag(Markup& markup, NodeInfo& node);
  int ScanBang(Markup& markup, NodeInfo& node);
  int ScanDocType(Markup& markup, NodeInfo& node);
  int SearchTerminator(Markup& markup, NodeInfo& node);
  int SearchTagEnd(Markup& markup, NodeInfo& node);
  bool ClosesEmpty(int afterName) const;
  bool EndsLongTerminator(const Markup& markup) const;
  bool ReadName();
  int Unterminated(const Markup& markup, NodeInfo& node);
  void ReadAttributeToken(bool value);
  bool EndsTag(bool afterEquals, bool instruction) const;
  int Step(int at) const;

  std::string_view m_text;
  int m_length;
  int m_position;
  int m_tokenStart = 0;
  int m_tokenLength = 0;
  unsigned m_flags;
  int m_nameStart = 0;  // of the attribute found, and the whitespace before it
  int m_nameGap = 0;
  int m_openSearchedFrom = 0;  // the first "<" at or after this offset
  int m_nextOpen = -1;         // lies here (the text length: none)
  const bool* m_lead;          // lead bytes of the active code page
  bool m_byteWise;             // no lead bytes: byte searches find whole characters
  bool m_ignoreCase = false;
};
