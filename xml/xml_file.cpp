// Reading and writing a document's file: encodings, byte-order marks, zero units, byte
// order, and a finding for every step.
#include "xml/xml_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/codepage.h"
#include "xml/declared_encoding.h"
#include "xml/encoding.h"
#include "xml/result_record.h"

namespace {

constexpr unsigned kReading = 0x10;
constexpr unsigned kWriting = 0x20;
constexpr unsigned kBomFlags = FlagUtf16LE | FlagUtf8Bom | FlagUtf16BE;
constexpr unsigned kUtf16Flags = FlagUtf16LE | FlagUtf16BE;
constexpr int kDeclarationScan = 1024;  // only the start of a file is examined
constexpr const char* kActive = "";     // the active code page's name

// The error of the last system call; a short read or write without one counts as EIO.
int LastError() {
  return errno != 0 ? errno : EIO;
}

void SwapUnits(char* data, std::size_t units) {
  for (std::size_t i = 0; i < units; ++i) std::swap(data[2 * i], data[2 * i + 1]);
}

// Makes sure the next write lands on the disk before the file is renamed into place.
void SyncDirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) fsync(fd), close(fd);
}

// Converts `units` of `data` in encoding `from` into `text` in the active code page.
// A known encoding the platform cannot convert leaves the bytes as they are, as an unknown
// one does, rather than emptying the text.
bool ConvertToActive(std::string& text, const char* data, int units, int unitSize, const char* from,
                     std::string& result) {
  TextConverter converter(kActive, from, data, units);
  // Most texts need no more bytes in the active code page than they had: convert into that
  // much room at once, and count first only when it does not suffice.
  text.resize(static_cast<std::size_t>(units) * unitSize);
  converter.toLength = static_cast<int>(text.size());
  int count = ConvertText(converter, text.data());
  if (count == 0) {
    count = ConvertText(converter, nullptr);
    if (count == 0) {  // nothing the platform can convert: the bytes as they are
      text.assign(data, static_cast<std::size_t>(units) * unitSize);
      return true;
    }
    text.reserve(count + count / 100);
    text.resize(count);
    converter.toLength = count;
    count = ConvertText(converter, text.data());
  }
  text.resize(count);
  AppendResult(result, "converted_to", kActive, kResultEncoding | kResultLength, count);
  if (converter.lossFlag != 0) AppendResult(result, "conversion_loss", nullptr, 0);
  return true;
}

// True when `text` is well-formed UTF-8: it comes back unchanged through UTF-16.
bool IsStrictUtf8(const std::string& text) {
  constexpr int kUtf8 = platform::kUtf8CodePage;
  const int size = static_cast<int>(text.size());
  const int units = platform::MultiByteToWideChar(kUtf8, text.data(), size, nullptr, 0);
  std::u16string wide(units, u'\0');
  platform::MultiByteToWideChar(kUtf8, text.data(), size, wide.data(), units);
  std::string back(size, '\0');
  bool replaced = false;
  return platform::WideCharToMultiByte(kUtf8, wide.data(), units, back.data(), size, &replaced) ==
             size &&
         back == text;
}

constexpr int kUtf16CodePage = 1200;

// Encodings of 16- or 32-bit units.
bool IsWideEncoding(const std::string& name) {
  switch (EncodingCodePage(name)) {
    case kUtf16CodePage:
    case 1201:
    case 12000:
    case 12001:
    case Utf32CodePage: return true;
    default: return false;
  }
}

}  // namespace

XmlFile::XmlFile(unsigned documentFlags) : m_flags(documentFlags) {}

XmlFile::~XmlFile() {
  Close(false);
}

bool XmlFile::ReportFileError(int error) {
  std::string message = std::strerror(error);
  message.resize(message.find_first_of("\r\n") == std::string::npos
                     ? message.size()
                     : message.find_first_of("\r\n"));
  AppendResult(m_result, "file_error", message.c_str(), kResultMsg | kResultN, error);
  return false;
}

bool XmlFile::OpenRead(const char* path) {
  m_result.clear();
  m_flags |= kReading;
  // Non-blocking, so that a named pipe cannot stall the open; only regular files are read.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ReportFileError(errno);
  struct stat status {};
  int refused = fstat(fd, &status) != 0 ? errno : 0;
  if (refused == 0 && !S_ISREG(status.st_mode)) refused = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  if (refused == 0 && status.st_size >= INT_MAX - 2) refused = EFBIG;  // offsets are 32-bit
  if (refused == 0) fcntl(fd, F_SETFL, 0);
  if (refused == 0) m_stream.reset(fdopen(fd, "rb"));
  if (refused == 0 && !m_stream) refused = LastError();
  if (refused != 0) {
    if (!m_stream) close(fd);
    return ReportFileError(refused);
  }
  m_fileSize = static_cast<int>(status.st_size);
  const int n = std::min(m_fileSize, kDeclarationScan);
  if (n == 0) return true;
  char start[kDeclarationScan];
  errno = 0;
  if (std::fread(start, n, 1, m_stream.get()) != 1) return ReportFileError(LastError());
  m_flags &= ~kBomFlags;
  int markLength = 0;
  for (const BomEntry& entry : BomTable) {
    if (n >= entry.length && std::memcmp(start, entry.bytes, entry.length) == 0) {
      m_flags |= entry.flag;
      m_unitSize = entry.length == 2 ? 2 : 1;
      m_encoding = entry.encoding;
      markLength = entry.length;
      break;
    }
  }
  if (std::fseek(m_stream.get(), markLength, SEEK_SET) != 0) return ReportFileError(LastError());
  if (markLength == 0) {
    m_encoding = DetectDeclaredEncoding(std::string_view(start, n));
    // A declaration readable as single bytes cannot be in UTF-16 or UTF-32 itself: such a
    // claim is wrong, and reading the bytes as wide units would take twice as many.
    if (IsWideEncoding(m_encoding)) m_encoding.clear();
    if (m_encoding.empty() && start[0] == '<') m_encoding = "UTF-8";
  }
  m_consumed = markLength;
  if (markLength != 0) AppendResult(m_result, "bom", nullptr, 0);
  return true;
}

bool XmlFile::ReadText(std::string& text) {
  m_result.clear();
  text.clear();
  const int bytes = BytesToRead();
  if (bytes <= 0) {
    AppendResult(m_result, "read", m_encoding.c_str(), kResultEncoding | kResultLength, 0);
    return true;
  }
  if (m_flags & kUtf16Flags) return ReadConverted(text, bytes, "UTF-16");
  if (EncodingsDiffer(kActive, m_encoding)) return ReadConverted(text, bytes, m_encoding.c_str());
  text.reserve(bytes + bytes / 100);
  text.resize(bytes);
  if (!ReadRaw(text.data(), bytes)) {
    text.clear();
    return false;
  }
  text.resize(m_unitCount);
  return m_encoding.empty() ? DetectUtf8(text) : true;
}

bool XmlFile::ReadConverted(std::string& text, int bytes, const char* from) {
  std::vector<char> raw(m_unitSize == 2 ? bytes / 2 * 2 + 2 : bytes);
  if (!ReadRaw(raw.data(), bytes)) return false;
  return ConvertToActive(text, raw.data(), m_unitCount, m_unitSize, from, m_result);
}

// A file of unknown encoding: UTF-8 when it passes the check, converted when it holds more
// than ASCII and the active code page is not UTF-8 itself.
bool XmlFile::DetectUtf8(std::string& text) {
  int multiByte = 0;
  // The lenient check also passes many double-byte texts (GBK "D6 D0" decodes); converting
  // those as UTF-8 would turn every such character into "?", so they must be UTF-8 indeed.
  const bool utf8 = IsValidUtf8(reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()), &multiByte) &&
                    (multiByte == 0 || IsStrictUtf8(text));
  m_encoding = utf8 ? "UTF-8" : "";
  if (utf8) AppendResult(m_result, "read", "UTF-8", kResultEncoding | kResultUpdate);
  if (utf8 && multiByte > 0 && EncodingsDiffer("UTF-8", kActive)) {
    const std::string utf8Text = std::move(text);
    ConvertToActive(text, utf8Text.data(), static_cast<int>(utf8Text.size()), 1, "UTF-8", m_result);
  }
  AppendResult(m_result, "utf8_detection", nullptr, 0);
  return true;
}

bool XmlFile::ReadRaw(char* buffer, int bytes) {
  errno = 0;
  if (std::fread(buffer, bytes, 1, m_stream.get()) != 1) return ReportFileError(LastError());
  m_unitCount = bytes / m_unitSize;
  m_consumed += bytes;
  AppendResult(m_result, "read", m_encoding.c_str(), kResultEncoding | kResultLength, m_unitCount);
  RemoveZeroUnits(buffer);
  if (m_unitSize == 2 && (m_flags & FlagUtf16BE)) {
    SwapUnits(buffer, m_unitCount);
    AppendResult(m_result, "endian_swap", nullptr, 0);
  }
  return true;
}

void XmlFile::RemoveZeroUnits(char* buffer) {
  const int size = m_unitSize;
  auto isZero = [&](int unit) {
    return buffer[unit * size] == 0 && (size == 1 || buffer[unit * size + 1] == 0);
  };
  int kept = 0;
  for (int unit = 0; unit < m_unitCount; ++unit) {
    if (isZero(unit)) continue;
    if (kept != unit) std::memcpy(buffer + kept * size, buffer + unit * size, size);
    ++kept;
  }
  if (kept == m_unitCount) return;
  AppendResult(m_result, "nulls_removed", nullptr, kResultCount, m_unitCount - kept);
  m_unitCount = kept;
}

bool XmlFile::OpenWrite(const char* path) {
  m_result.clear();
  m_flags |= kWriting;
  // Replace what the path leads to, not a symbolic link on the way.
  char resolved[PATH_MAX];
  m_target = realpath(path, resolved) != nullptr ? resolved : path;
  struct stat existing {};
  const bool exists = stat(m_target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return ReportFileError(EISDIR);
  std::string temporary = m_target + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return ReportFileError(errno);
  m_temporary = temporary;
  // The target keeps its permissions; a new file gets those a plain create would give it.
  mode_t mode = existing.st_mode & 07777;
  if (!exists) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  m_stream.reset(fdopen(fd, "wb"));
  if (!m_stream) {
    const int error = LastError();
    close(fd);
    return ReportFileError(error);
  }
  m_unitSize = 1;
  for (const BomEntry& entry : BomTable) {
    if ((m_flags & entry.flag) == 0) continue;
    m_unitSize = entry.length == 2 ? 2 : 1;
    m_encoding = entry.encoding;
    errno = 0;
    if (std::fwrite(entry.bytes, entry.length, 1, m_stream.get()) != 1) {
      return ReportFileError(LastError());
    }
    m_consumed = entry.length;
    AppendResult(m_result, "bom", nullptr, 0);
    break;
  }
  return true;
}

bool XmlFile::WriteText(const std::string& text) {
  m_result.clear();
  const int size = static_cast<int>(text.size());
  if (size == 0) {
    AppendResult(m_result, "write", m_encoding.c_str(), kResultEncoding | kResultLength, 0);
    return true;
  }
  const bool utf16 = (m_flags & kUtf16Flags) != 0;
  if (!utf16 && !EncodingsDiffer(m_encoding, kActive)) return WriteRaw(text.data(), size);
  TextConverter converter(utf16 ? "UTF-16" : m_encoding, kActive, text.data(), size);
  const int count = ConvertText(converter, nullptr);
  if (count == 0) {  // a known encoding that cannot be converted is written as it stands
    return utf16 ? ReportFileError(EILSEQ) : WriteRaw(text.data(), size);
  }
  // A declared UTF-16 gives 16-bit units even without a mark: they are written as bytes.
  const int unitBytes = utf16 || EncodingCodePage(m_encoding) == kUtf16CodePage ? 2 : 1;
  std::vector<char> converted(static_cast<std::size_t>(count) * unitBytes);
  converter.toLength = count;
  ConvertText(converter, converted.data());
  AppendResult(m_result, "converted_from", kActive, kResultEncoding | kResultLength, size);
  if (!utf16 && converter.lossFlag != 0) AppendResult(m_result, "conversion_loss", nullptr, 0);
  return WriteRaw(converted.data(), count * unitBytes / m_unitSize);
}

bool XmlFile::WriteRaw(const char* data, int units) {
  const std::size_t bytes = static_cast<std::size_t>(m_unitSize) * units;
  std::vector<char> swapped;
  if (m_flags & FlagUtf16BE) {
    swapped.assign(data, data + bytes);  // never the document text itself
    SwapUnits(swapped.data(), units);
    data = swapped.data();
    AppendResult(m_result, "endian_swap", nullptr, 0);
  }
  errno = 0;
  if (std::fwrite(data, bytes, 1, m_stream.get()) != 1) return ReportFileError(LastError());
  m_consumed += static_cast<int>(bytes);
  AppendResult(m_result, "write", m_encoding.c_str(), kResultEncoding | kResultLength, units);
  return true;
}

bool XmlFile::Close(bool commit) {
  bool ok = true;
  if (m_stream) {
    const bool saving = !m_temporary.empty() && commit;
    if (saving && (std::fflush(m_stream.get()) != 0 || fsync(fileno(m_stream.get())) != 0)) {
      ok = ReportFileError(LastError());
    }
    if (std::fclose(m_stream.release()) != 0 && ok) ok = ReportFileError(LastError());
  }
  if (!m_temporary.empty()) {
    if (commit && ok && std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
      ok = ReportFileError(errno);
    }
    if (commit && ok) {
      SyncDirectoryOf(m_target);
    } else {
      unlink(m_temporary.c_str());  // the target stays as it was
    }
    m_temporary.clear();
  }
  m_flags = (m_flags & ~0xFFu) | (m_flags & 0x8F);
  return ok;
}
