// Loading a document from a file and saving it to one.
#include "xml/declared_encoding.h"
#include "xml/xml_doc.h"
#include "xml/xml_file.h"

namespace {

constexpr unsigned kReading = 0x10;
constexpr unsigned kWriting = 0x20;

}  // namespace

bool CXmlDoc::LoadFile(const char* path) {
  if (!ReadFileText(path)) {
    // The document is left empty, with no elements from before.
    const std::string findings = m_strResult;
    SetText(nullptr);
    m_strResult = findings;
    return false;
  }
  return ParseDocument();
}

bool CXmlDoc::SaveFile(const char* path) {
  return WriteFileText(path, -1);
}

bool CXmlDoc::SaveFile(const char* path, unsigned mode) {
  return WriteFileText(path, static_cast<int>(mode & 07777));
}

bool CXmlDoc::ReadFileText(const char* path) {
  XmlFile file(m_nDocFlags | kReading);
  const bool opened = path != nullptr && file.OpenRead(path);
  m_strResult = file.Result();
  m_strDoc.clear();
  if (!opened) return false;
  const bool read = file.ReadText(m_strDoc);
  file.Close();
  m_strResult += file.Result();
  m_nDocFlags = file.Flags();
  return read;
}

bool CXmlDoc::WriteFileText(const char* path, int mode) {
  XmlFile file(m_nDocFlags | kWriting);
  const bool opened = path != nullptr && file.OpenWrite(path, mode);
  m_strResult = file.Result();
  if (!opened) return false;
  // Without a mark, the declared encoding or UTF-8; the file may still pick a mark or UTF-8
  // where a load would not read the declared encoding back (XmlFile::WriteText).
  if (file.Encoding().empty() && !m_strDoc.empty()) {
    const std::string declared = DetectDeclaredEncoding(m_strDoc);
    file.SetEncoding(declared.empty() ? "UTF-8" : declared);
  }
  const bool written = file.WriteText(m_strDoc);
  // Only a file written whole replaces the old one.
  const bool closed = file.Close(written);
  m_strResult += file.Result();
  m_nDocFlags = file.Flags();
  return written && closed;
}
