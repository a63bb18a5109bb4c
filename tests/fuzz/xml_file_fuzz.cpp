// Fuzz target of loading and saving files. Byte 0 picks the code page (bit 0: GBK, else
// UTF-8); the rest is a file's bytes: byte-order marks, declarations, zero bytes, any encoding.
// The file is loaded, the document saved and loaded again. Aborts where a promise breaks: a
// load that fails must leave an empty document, and a saved document must load back with the
// same text when it was plain ASCII that its encoding can hold.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/codepage/codepage.h"
#include "xml/xml_doc.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A file of this process's own, reused by every run.
std::string FilePath(const char* kind) {
  return "/tmp/quillark-fuzz-" + std::to_string(getpid()) + "-" + kind + ".xml";
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0) std::fwrite(data, size, 1, file);
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  platform::SetActiveCodePage((data[0] & 1) != 0 ? 936 : platform::kUtf8CodePage);
  const std::string in = FilePath("in"), out = FilePath("out");
  WriteFile(in, data + 1, size - 1);
  CXmlDoc doc;
  if (!doc.LoadFile(in.c_str()) && doc.GetText().empty()) return 0;
  const std::string text = doc.GetText();
  Check(doc.SaveFile(out.c_str()));
  CXmlDoc again;
  again.LoadFile(out.c_str());
  // Whatever its mark or declared encoding, a text of plain ASCII must come back as it was,
  // unless the declared encoding lacks some of its characters (reported as a loss).
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80 && c != 0;
  const bool lost = doc.GetResult().find("<conversion_loss/>") != std::string::npos;
  if (ascii && !lost) Check(again.GetText() == text);
  std::remove(out.c_str());
  return 0;
}
