// Finding a declared encoding with the node scanner.
#include "xml/declared_encoding.h"

#include <cstring>

#include "xml/node_scanner.h"

namespace {

// Where a name or a word of a declaration ends.
bool IsDelimiter(char c) {
  return std::strchr("\t\n\r !\"'/;<=>?\\", c) != nullptr && c != '\0';
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && NameEquals(a, b, true);
}

// The name at `at`: whitespace skipped, then up to a delimiter, at least one byte.
std::string_view NameAt(std::string_view text, std::size_t at) {
  while (at < text.size() && std::strchr("\t\n\r ", text[at]) != nullptr) ++at;
  std::size_t end = at;
  while (end < text.size() && !IsDelimiter(text[end])) ++end;
  if (end == at && end < text.size()) ++end;
  return text.substr(at, end - at);
}

// The value of attribute `name` in the start tag beginning at `tagStart`; "" without the
// attribute. An attribute without a value gives its own name: for an encoding, a name that
// stands for no known encoding, so the bytes are kept as they are.
std::string_view AttributeValue(std::string_view text, int tagStart, const char* name,
                                bool* found = nullptr) {
  NodeScanner scanner(text, 0, tagStart + 1);
  scanner.IgnoreCase();
  const bool has = scanner.FindAttribute(name);
  if (found != nullptr) *found = has;
  return has ? scanner.Token() : std::string_view();
}

// In a content value such as "text/html; charset=gb2312": the word after "charset" and "=".
std::string CharsetOf(std::string_view content) {
  std::string_view words[3];
  for (std::size_t at = 0; at < content.size();) {
    const std::string_view word = NameAt(content, at);
    if (word.empty()) break;
    at = word.data() - content.data() + word.size();
    words[0] = words[1], words[1] = words[2], words[2] = word;
    if (EqualsIgnoringCase(words[0], "charset")) {
      return words[1] == "=" ? std::string(words[2]) : std::string();
    }
  }
  return {};
}

}  // namespace

std::string DetectDeclaredEncoding(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  NodeScanner scanner(text, 0);
  NodeInfo node;
  bool inHtml = false;
  while (scanner.NextNode(node) >= 0) {
    if (node.kind == kNodeProcessingInstruction && node.start == 0) {
      if (EqualsIgnoringCase(NameAt(text, 2), "xml")) {
        return std::string(AttributeValue(text, 0, "encoding"));
      }
    } else if (node.kind == kNodeEndTag) {
      if (EqualsIgnoringCase(NameAt(text, node.start + 2), "head")) return {};
    } else if (node.kind == kNodeStartTag) {
      const std::string_view name = NameAt(text, node.start + 1);
      if (!inHtml) {
        if (!EqualsIgnoringCase(name, "html")) return {};
        inHtml = true;
      } else if (EqualsIgnoringCase(name, "meta") &&
                 EqualsIgnoringCase(AttributeValue(text, node.start, "http-equiv"),
                                    "Content-Type")) {
        bool hasContent = false;
        const std::string_view content = AttributeValue(text, node.start, "content", &hasContent);
        return hasContent ? CharsetOf(content) : std::string();
      }
    }
  }
  return {};
}
