// The parsers compared by the XML benchmarks, behind one signature: CXmlDoc and the peer
// libraries, each parsing a text into a document of its own and freeing it again.
#pragma once

#include <functional>
#include <span>
#include <string>

namespace xmlbench {

struct ParseOutcome {
  bool ok = false;
  std::string error;  // the parser's own words when it refused the text
};

struct Parser {
  const char* name;  // also the benchmark's name, so without spaces
  // Parses `text` (NUL-terminated), calls `whileHeld` (when set) with the document still in
  // memory, then frees the document.
  ParseOutcome (*parse)(const std::string& text, const std::function<void()>& whileHeld);
};

// CXmlDoc first, then the peers; the names are stable for scripts.
std::span<const Parser> Parsers();
// The parser called `name`; null when there is none.
const Parser* FindParser(const std::string& name);

// What happens when `parser` parses `text` once, seen from outside: the parse runs in a child
// process, so that a crash or a hang is reported instead of ending the caller. Returns "" on
// success, else "refused: ...", "crashed: ..." or "hung: ...".
std::string ProbeInChild(const Parser& parser, const std::string& text, int timeoutSeconds);

}  // namespace xmlbench
