// Fuzz target of the XML document class. Byte 0 picks the code page (bit 0: GBK, else UTF-8),
// the no-line-break flag (bit 1) and where in the text a tag and attribute name are taken
// from (bits 2-7); bytes 1-3 are eight navigation steps; the rest, NUL-terminated, is the
// document. After navigation come edits with markup characters and double-byte data, then a
// second parse of the edited text and a walk over every element of both. Aborts where a
// promise breaks: SetText lost text, a failed edit changed it, an element's text changed or
// did not read back, an element tree does not end, or a well-formed document edited with
// plain names no longer parses into the tree its index holds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/codepage/codepage.h"
#include "xml/xml_doc.h"

namespace {

// Markup characters, and characters that are whole in both UTF-8 and GBK (C3 A9, D0 96).
constexpr const char* kData = "1 < 2 && 3 > 2 \"q\" 'a' \xC3\xA9\xD0\x96 &amp;";

void Check(bool condition) {
  if (!condition) std::abort();
}

// The bytes after `from` and any whitespace, up to whitespace, "/", "=" or ">"; "" at the end.
std::string WordAt(const std::string& text, std::size_t from) {
  const std::size_t start = std::min(text.find_first_not_of(" \t\r\n", from), text.size());
  return text.substr(start, text.find_first_of(" \t\r\n/=>", start) - start);
}

// An edit that fails leaves the text as it was; one that adds an element makes it longer.
template <typename EditFn>
bool Edit(CXmlDoc& doc, bool adds, EditFn edit) {
  const std::string before = doc.GetText();
  const bool done = edit();
  Check(done ? !adds || doc.GetText().size() > before.size() : doc.GetText() == before);
  return done;
}

// A name that any tag reads back whole: an ASCII letter or "_", then letters, digits, "_-.".
bool IsPlainName(const std::string& name) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  auto other = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; };
  return !name.empty() && letter(name[0]) &&
         std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || other(c); });
}

// One step of a depth-first walk: into the next child (its text read into `text`), back up,
// or on to the next top-level element; 0 at the end.
int Step(CXmlDoc& doc, std::string& text) {
  text.clear();
  if (doc.FindChildElement()) {
    text = doc.GetChildText();
    doc.EnterElement();
    return 1;
  }
  return doc.LeaveElement() ? 2 : doc.FindElement() ? 3 : 0;
}

// Walks both documents in step. Each step passes an element and no two elements share a "<",
// so a tree with a cycle runs into the bound. With `same`, the trees and texts must be equal.
void Walk(CXmlDoc& a, CXmlDoc& b, bool same) {
  a.ResetPosition(), b.ResetPosition();
  const std::size_t bound = 2 * std::max(a.GetText().size(), b.GetText().size()) + 16;
  std::string textA, textB;
  for (std::size_t steps = 0;; ++steps) {
    Check(steps < bound);
    const int moveA = Step(a, textA), moveB = Step(b, textB);
    Check(!same || (moveA == moveB && textA == textB));
    if (moveA == 0 && moveB == 0) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  platform::SetActiveCodePage((data[0] & 1) != 0 ? 936 : platform::kUtf8CodePage);
  const int flags = data[0] & 2;
  const std::string input(reinterpret_cast<const char*>(data) + 4, size - 4);
  CXmlDoc doc;
  const bool wellFormed = doc.SetText(input.c_str());
  Check(doc.GetText() == input.c_str());
  const std::string& text = doc.GetText();
  const std::size_t open = std::min(text.find('<', text.size() * (data[0] >> 2) / 64), text.size());
  const std::string name = WordAt(text, open + 1);
  const std::string attribute = WordAt(text, open + 1 + name.size());

  const unsigned steps = data[1] | data[2] << 8 | data[3] << 16;
  for (int i = 0; i < 8; ++i) {
    switch ((steps >> 3 * i) & 7) {
      case 0: doc.FindElement(); break;
      case 1: doc.FindElement(name.c_str()); break;
      case 2: doc.FindChildElement(); break;
      case 3: doc.FindChildElement(name.c_str()); break;
      case 4: doc.EnterElement(); break;
      case 5: doc.LeaveElement(); break;
      case 6: doc.ResetPosition(); break;
      default: (void)doc.GetChildText(); break;
    }
  }
  // Attributes set on the child leave its text as it was.
  const std::string childText = doc.GetChildText();
  if (doc.EnterElement()) {
    Edit(doc, false, [&] { return doc.SetAttribute(attribute.c_str(), "<&>\"'\xC3\xA9", flags); });
    Edit(doc, false, [&] { return doc.SetAttribute("id", 7); });
    Check(doc.LeaveElement() && doc.GetChildText() == childText);
  }
  if (Edit(doc, true, [&] { return doc.AddChildElement("Added", kData, flags); })) {
    Check(doc.GetChildText() == kData);
  }
  Edit(doc, true, [&] { return doc.AddChildElement("Count", 42); });
  Edit(doc, true, [&] { return doc.AddElement(name.c_str(), kData, flags); });

  // The edited text parses again; when the document was well-formed and the names added are
  // plain, into the tree the edits built.
  CXmlDoc again;
  again.SetText(doc.GetText().c_str());
  Walk(doc, again, wellFormed && IsPlainName(name));
  return 0;
}
