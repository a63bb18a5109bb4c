// One load or one save of a document's text: the file's encoding (byte-order mark, declared
// encoding, UTF-8 check), zero units removed, big-endian UTF-16 swapped, conversion to and
// from the active code page, and a finding for every step. Saving writes a temporary file
// beside the target and renames it over the target only when everything was written; where
// a rename cannot stand in for the plain write (a folder it may not create files in, a file
// with more than one link, a dangling symbolic link, a file that is no regular file, an owner
// the temporary file cannot be given) the file is written in place instead.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  // Starts writing `path` (through a temporary file where that can replace it) and writes
  // the byte-order mark the flags ask for. `mode` of -1 keeps the permissions of the file
  // replaced, or gives a new file those a plain create would; other values are permission
  // bits the file has from before it holds any text (a mode it cannot be given fails the
  // open, with the file untouched).
  bool OpenWrite(const char* path, int mode = -1);
  // Writes `text`, converted from the active code page into the file's encoding. Without a
  // byte-order mark the encoding is the declared one (SetEncoding), chosen so that a load of
  // the file gives the text back: a declared UTF-16 is written with the mark of its byte
  // order, a declared UTF-32 in UTF-8, and any other encoding that a load would not find in
  // the written bytes in UTF-8 with its mark.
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
  bool WriteMark(unsigned flag);
  bool Encode(const std::string& text, std::vector<char>& converted, bool& loss);
  bool CreateTemporary(const struct stat* existing);
  bool OpenInPlace();
  bool CopyInPlace(const std::string& temporary);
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
  std::string m_temporary;  // and the file written first; empty when written in place
  unsigned m_mark = 0;      // when saving: the flag of the byte-order mark written, if any
  int m_mode = -1;          // when saving: the permission bits asked for, or -1
};

// The encoding a load gives a file without a byte-order mark that begins with `start` (its
// first 1024 bytes at most): the declared one unless it is UTF-16 or UTF-32, else "UTF-8"
// when the first byte is "<", else empty (the UTF-8 check decides).
std::string EncodingOfUnmarkedFile(std::string_view start);
