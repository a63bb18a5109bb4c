// Reading and writing a document's file: encodings, byte-order marks, zero units, byte
// order, and a finding for every step.
#include "xml/xml_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/codepage/codepage.h"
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

constexpr int kUtf16CodePage = platform::kUtf16LeCodePage;
constexpr int kUtf16BECodePage = 1201;

// Encodings of 16- or 32-bit units.
bool IsWideEncoding(const std::string& name) {
  switch (EncodingCodePage(name)) {
    case kUtf16CodePage:
    case kUtf16BECodePage:
    case 12000:
    case 12001:
    case Utf32CodePage: return true;
    default: return false;
  }
}

// A name for the temporary file beside `target`: the target's name and six random letters.
std::string TemporaryName(const std::string& target) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr std::uint64_t kCount = sizeof kLetters - 1;
  static std::atomic<unsigned> counter{0};
  std::uint64_t random = 0;
  if (getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    // Without random bytes the time and a counter; O_EXCL keeps even a collision harmless.
    random = static_cast<std::uint64_t>(time(nullptr)) * 2654435761u + ++counter;
  }
  std::string name = target + ".";
  for (int i = 0; i < 6; ++i, random /= kCount) name += kLetters[random % kCount];
  return name;
}

// True when a load of a file without a mark, finding `found` (EncodingOfUnmarkedFile) in it,
// reads it in `written`, the encoding it was written in.
bool LoadsAs(const std::string& found, const std::string& written) {
  if (found == written) return true;
  // Both known (an unknown name never differs, but is no code page either) and the same.
  auto same = [](const std::string& a, const std::string& b) {
    return EncodingCodePage(a) >= 0 && EncodingCodePage(b) >= 0 && !EncodingsDiffer(a, b);
  };
  // Nothing found: the UTF-8 check reads UTF-8 as UTF-8.
  return same(found.empty() ? "UTF-8" : found, written);
}

}  // namespace

std::string EncodingOfUnmarkedFile(std::string_view start) {
  std::string encoding = DetectDeclaredEncoding(start);
  // A declaration readable as single bytes cannot be in UTF-16 or UTF-32 itself: such a
  // claim is wrong, and reading the bytes as wide units would take twice as many.
  if (IsWideEncoding(encoding)) encoding.clear();
  if (encoding.empty() && !start.empty() && start[0] == '<') encoding = "UTF-8";
  return encoding;
}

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
  if (markLength == 0) m_encoding = EncodingOfUnmarkedFile(std::string_view(start, n));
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

bool XmlFile::OpenWrite(const char* path, int mode) {
  m_result.clear();
  m_flags |= kWriting;
  m_mode = mode < 0 ? -1 : mode & 07777;
  if (*path == '\0') return ReportFileError(ENOENT);
  // Replace what the path leads to, not a symbolic link on the way.
  char resolved[PATH_MAX];
  const bool found = realpath(path, resolved) != nullptr;
  m_target = found ? resolved : path;
  struct stat existing {};
  const bool exists = stat(m_target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return ReportFileError(EISDIR);
  // A rename replaces the file only where it does what writing the file would: not for a
  // link that leads nowhere yet (the link would become the file), not for a file of several
  // names (they would part), not for a device or a pipe, and not for a file that may not be
  // written (a plain write is refused there, and so is this one).
  struct stat pathStatus {};
  const bool dangling = !found && lstat(path, &pathStatus) == 0 && S_ISLNK(pathStatus.st_mode);
  const bool renamable =
      !dangling && (!exists || (S_ISREG(existing.st_mode) && existing.st_nlink == 1 &&
                                faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) == 0));
  if (!(renamable && CreateTemporary(exists ? &existing : nullptr)) && !OpenInPlace()) {
    return false;
  }
  m_unitSize = 1;
  m_mark = 0;
  for (const BomEntry& entry : BomTable) {
    if ((m_flags & entry.flag) != 0) return WriteMark(entry.flag);
  }
  return true;
}

// A new file beside the target, for all the text before it takes the target's place. False,
// with nothing left behind, when there can be none that would stand in for the target.
bool XmlFile::CreateTemporary(const struct stat* existing) {
  // Until its mode is set the file is its owner's alone; a new target without a mode asked
  // for gets the permissions a plain create gives (the umask, a folder's default ACL).
  const mode_t createMode = m_mode >= 0 || existing != nullptr ? 0600 : 0666;
  int fd = -1;
  std::string temporary;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(m_target);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return false;  // no such folder, no right to create files in it, a long name...
  struct stat created {};
  bool usable = fstat(fd, &created) == 0;
  // The file keeps its owner and group, as a write would have kept them; where the temporary
  // file cannot be given them, the file is written in place.
  if (usable && existing != nullptr &&
      (created.st_uid != existing->st_uid || created.st_gid != existing->st_gid)) {
    usable = fchown(fd, existing->st_uid, existing->st_gid) == 0;
  }
  if (usable && (m_mode >= 0 || existing != nullptr)) {
    usable = fchmod(fd, m_mode >= 0 ? m_mode : existing->st_mode & 07777) == 0;
  }
  if (usable) m_stream.reset(fdopen(fd, "wb"));
  if (!m_stream) {
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  m_temporary = temporary;
  return true;
}

// The target itself, as a plain write would open it: through a symbolic link, keeping the
// file's owner, links and permissions (or giving it the mode asked for before any text).
bool XmlFile::OpenInPlace() {
  const mode_t createMode = m_mode >= 0 ? m_mode & 0777 : 0666;
  const int fd = open(m_target.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, createMode);
  if (fd < 0) return ReportFileError(errno);
  struct stat status {};
  int error = fstat(fd, &status) != 0 ? errno : 0;
  const bool regular = error == 0 && S_ISREG(status.st_mode);
  // The mode first, so that the new text is never readable by more than it allows; a file
  // that cannot be given the mode is left as it was.
  if (error == 0 && regular && m_mode >= 0 && fchmod(fd, m_mode) != 0) error = errno;
  if (error == 0 && regular && ftruncate(fd, 0) != 0) error = errno;
  if (error == 0) m_stream.reset(fdopen(fd, "wb"));
  if (error == 0 && !m_stream) error = LastError();
  if (error != 0) {
    close(fd);
    return ReportFileError(error);
  }
  return true;
}

bool XmlFile::WriteMark(unsigned flag) {
  for (const BomEntry& entry : BomTable) {
    if (entry.flag != flag) continue;
    m_unitSize = entry.length == 2 ? 2 : 1;
    m_encoding = entry.encoding;
    m_mark = entry.flag;
    errno = 0;
    if (std::fwrite(entry.bytes, entry.length, 1, m_stream.get()) != 1) {
      return ReportFileError(LastError());
    }
    m_consumed = entry.length;
    AppendResult(m_result, "bom", nullptr, 0);
    return true;
  }
  return true;
}

// `text` in the file's encoding, into `converted`; `converted` stays empty when the text is
// written as it stands (the same code page, an unknown name, or a known encoding the
// platform cannot convert into). False when text for a UTF-16 file cannot be converted.
bool XmlFile::Encode(const std::string& text, std::vector<char>& converted, bool& loss) {
  converted.clear();
  loss = false;
  const bool utf16 = (m_mark & kUtf16Flags) != 0;
  if (!utf16 && !EncodingsDiffer(m_encoding, kActive)) return true;
  const std::string target = utf16 ? "UTF-16" : m_encoding;
  TextConverter converter(target, kActive, text.data(), static_cast<int>(text.size()));
  const int count = ConvertText(converter, nullptr);
  if (count == 0) return !utf16;
  // Sized in the units the conversion writes, which are wider than bytes for UTF-16 and
  // for UTF-32.
  converted.resize(static_cast<std::size_t>(count) * EncodingUnitSize(target));
  converter.toLength = count;
  if (ConvertText(converter, converted.data()) != count) {
    converted.clear();
    return !utf16;
  }
  loss = !utf16 && converter.lossFlag != 0;
  return true;
}

bool XmlFile::WriteText(const std::string& text) {
  m_result.clear();
  const int size = static_cast<int>(text.size());
  if (size == 0) {
    AppendResult(m_result, "write", m_encoding.c_str(), kResultEncoding | kResultLength, 0);
    return true;
  }
  if (m_mark == 0) {
    // The declared encoding, where a load finds it again. A load takes a file without a mark
    // for 8-bit units whatever it declares: UTF-16 gets its mark, UTF-32 (which has none a
    // load knows) is written in UTF-8.
    const int codePage = EncodingCodePage(m_encoding);
    if (codePage == kUtf16CodePage || codePage == kUtf16BECodePage) {
      m_mark = codePage == kUtf16CodePage ? FlagUtf16LE : FlagUtf16BE;
    } else if (IsWideEncoding(m_encoding)) {
      m_encoding = "UTF-8";
    }
  }
  std::vector<char> converted;
  bool loss = false;
  if (!Encode(text, converted, loss)) return ReportFileError(EILSEQ);
  if (m_mark == 0) {
    // Any other declaration must still be found in the bytes written, where a load looks
    // for it (not so for UTF-7, or a declaration beyond the first 1024 bytes); else UTF-8
    // with its mark, which a load reads whatever the text declares.
    const std::string_view bytes = converted.empty()
                                       ? std::string_view(text)
                                       : std::string_view(converted.data(), converted.size());
    if (!LoadsAs(EncodingOfUnmarkedFile(bytes.substr(0, kDeclarationScan)), m_encoding)) {
      m_encoding = "UTF-8";
      if (!Encode(text, converted, loss)) return ReportFileError(EILSEQ);
      if (!WriteMark(FlagUtf8Bom)) return false;
    }
  } else if (m_consumed == 0 && !WriteMark(m_mark)) {
    return false;
  }
  if (converted.empty()) return WriteRaw(text.data(), size / m_unitSize);
  AppendResult(m_result, "converted_from", kActive, kResultEncoding | kResultLength, size);
  if (loss) AppendResult(m_result, "conversion_loss", nullptr, 0);
  return WriteRaw(converted.data(), static_cast<int>(converted.size()) / m_unitSize);
}

bool XmlFile::WriteRaw(const char* data, int units) {
  const std::size_t bytes = static_cast<std::size_t>(m_unitSize) * units;
  std::vector<char> swapped;
  if (m_mark & FlagUtf16BE) {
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
    const std::string temporary = std::move(m_temporary);
    m_temporary.clear();
    bool renamed = false;
    if (commit && ok) {
      renamed = std::rename(temporary.c_str(), m_target.c_str()) == 0;
      if (renamed) {
        SyncDirectoryOf(m_target);
      } else {
        // A file that a rename cannot replace (a mount point, say) is still written as a
        // plain write would write it.
        ok = CopyInPlace(temporary);
      }
    }
    if (!renamed) unlink(temporary.c_str());  // the target stays as it was unless copied
  }
  m_flags = (m_flags & ~0xFFu) | (m_flags & 0x8F);
  return ok;
}

bool XmlFile::CopyInPlace(const std::string& temporary) {
  const int renameError = errno;
  std::unique_ptr<std::FILE, Closer> in(std::fopen(temporary.c_str(), "rbe"));
  if (!in) return ReportFileError(renameError);
  if (!OpenInPlace()) return false;
  bool ok = true;
  std::vector<char> buffer(1 << 16);
  errno = 0;
  for (std::size_t n; ok && (n = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0;) {
    if (std::fwrite(buffer.data(), 1, n, m_stream.get()) != n) ok = ReportFileError(LastError());
  }
  if (ok && std::ferror(in.get())) ok = ReportFileError(LastError());
  if (std::fclose(m_stream.release()) != 0 && ok) ok = ReportFileError(LastError());
  return ok;
}
