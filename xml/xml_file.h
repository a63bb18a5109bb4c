// One load or one save of a document's text: the file's encoding (byte-order mark, declared
// encoding, UTF-8 check), zero units removed, big-endian UTF-16 swapped, conversion to and
// from the active code page, and a finding for every step. Saving writes a temporary file
// beside the target and renames it over the target only when everything was written.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

// Document flags for the byte-order mark of the file.
inline constexpr unsigned FlagUtf16LE = 0x01;
inline constexpr unsigned FlagUtf8Bom = 0x04;
inline constexpr unsigned FlagUtf16BE = 0x80;

struct BomEntry {
  const char* bytes;
  int length;
  const char* encoding;
  unsigned flag;
};
// Searched in this order, when reading and when writing.
inline constexpr BomEntry BomTable[] = {
    {"\xEF\xBB\xBF", 3, "UTF-8", FlagUtf8Bom},
    {"\xFF\xFE", 2, "UTF-16LE", FlagUtf16LE},
    {"\xFE\xFF", 2, "UTF-16BE", FlagUtf16BE},
};

class XmlFile {
 public:
  explicit XmlFile(unsigned documentFlags);
  ~XmlFile();  // an unfinished save leaves the target as it was
  XmlFile(const XmlFile&) = delete;
  XmlFile& operator=(const XmlFile&) = delete;

  // Opens `path` and reads its byte-order mark and declared encoding. False on failure,
  // with a "file_error" finding.
  bool OpenRead(const char* path);
  // Reads the rest of the file into `text`, converted into the active code page.
  bool ReadText(std::string& text);
  // Starts writing `path` (through a temporary file) and writes the byte-order mark the
  // flags ask for.
  bool OpenWrite(const char* path);
  // Writes `text`, converted from the active code page into the file's encoding.
  bool WriteText(const std::string& text);
  // Closes the file; a save is committed only when `commit` is set. False on failure.
  bool Close(bool commit = false);

  const std::string& Encoding() const { return m_encoding; }
  void SetEncoding(std::string encoding) { m_encoding = std::move(encoding); }
  unsigned Flags() const { return m_flags; }
  int BytesToRead() const { return m_fileSize - m_consumed; }
  // Findings since the last open, read, write or close began.
  const std::string& Result() const { return m_result; }

 private:
  bool ReadRaw(char* buffer, int bytes);
  bool WriteRaw(const char* data, int units);
  bool ReadConverted(std::string& text, int bytes, const char* from);
  bool DetectUtf8(std::string& text);
  bool ReportFileError(int error);
  void RemoveZeroUnits(char* buffer);

  struct Closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
  };
  std::unique_ptr<std::FILE, Closer> m_stream;
  unsigned m_flags;
  int m_fileSize = 0;
  int m_consumed = 0;  // bytes, the byte-order mark included
  int m_unitSize = 1;  // 2 for UTF-16
  int m_unitCount = 0;
  std::string m_result;
  std::string m_encoding;
  std::string m_target;     // when saving: the file to replace
  std::string m_temporary;  // and the file written first
};
