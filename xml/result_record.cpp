// Writing findings: each is an empty element added to, or updated in, a small document that
// holds the result text.
#include "xml/result_record.h"

#include "xml/xml_doc.h"

namespace {

constexpr int kNoLineBreak = 0x02;

// Which attribute carries the text: the first flag that names one wins.
const char* TextAttribute(int flags) {
  if (flags & kResultType) return "type";
  if (flags & kResultEncoding) return "encoding";
  if (flags & kResultMsg) return "msg";
  return "tagname";
}

// Which attribute carries the number; null when there is none to write.
const char* NumberAttribute(int flags, int number) {
  if (flags & kResultN) return "n";
  if (flags & kResultCount) return "count";
  if (flags & kResultLength) return "length";
  return number != -1 ? "offset" : nullptr;
}

}  // namespace

void AppendResult(std::string& result, const char* kind, const char* text, int flags, int number,
                  int number2) {
  if (result.size() >= kResultTextLimit) return;
  CXmlDoc findings;
  findings.SetText(result.c_str());
  if (flags & kResultUpdate) {
    if (!findings.FindElement(kind)) return;
  } else {
    findings.AddElement(kind, nullptr, kNoLineBreak);
  }
  if (text != nullptr) findings.SetAttribute(TextAttribute(flags), text);
  if (const char* attribute = NumberAttribute(flags, number)) {
    findings.SetAttribute(attribute, number);
  }
  if (number2 != -1) findings.SetAttribute("offset2", number2);
  result = findings.GetText();
}
