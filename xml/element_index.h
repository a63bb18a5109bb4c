// The element index of a document: one 32-byte record per element, in segments of 65,536
// records that never move, so that a position stays valid while the index grows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// Index of a record: bits 16 to 31 select the segment, bits 0 to 15 the record in it, so
// position n is simply record n. Record 0 is the document record; as a parent 0 means the
// top level, as a main or child position it means none.
using ElementPos = std::int32_t;

// Element flags, kept in bits 16 to 31 of word 3.
inline constexpr std::uint32_t kFirstChild = 0x00080000;
inline constexpr std::uint32_t kUnended = 0x00100000;        // start tag without end tag
inline constexpr std::uint32_t kSyntaxProblem = 0x00200000;  // found while innermost open
inline constexpr std::uint32_t kIllFormed = 0x00800000;      // document record only

// Limits that the record's bit fields set.
inline constexpr int kMaxStartTagLength = (1 << 22) - 1;
inline constexpr int kMaxEndTagLength = (1 << 10) - 1;
inline constexpr int kMaxLevel = 0xFFFF;

struct ElementRecord {
  std::int32_t start;        // offset of the "<"; 0 in the document record
  std::int32_t length;       // "<" of the start tag through ">" of the end tag; text length
  std::uint32_t tagLengths;  // bits 0-21 start-tag length, bits 22-31 end-tag length
  std::uint32_t levelFlags;  // bits 0-15 level, bits 16-31 element flags
  ElementPos parent;
  ElementPos firstChild;
  ElementPos next;
  ElementPos previous;  // for a first child: the last child of the same parent

  int StartTagLength() const { return static_cast<int>(tagLengths & 0x3FFFFF); }
  int EndTagLength() const { return static_cast<int>(tagLengths >> 22); }
  void SetTagLengths(int startTag, int endTag) {
    tagLengths = static_cast<std::uint32_t>(startTag) | static_cast<std::uint32_t>(endTag) << 22;
  }
  int Level() const { return static_cast<int>(levelFlags & 0xFFFF); }
  // Deeper levels than the field holds are all recorded as its largest value.
  void SetLevel(int level) {
    levelFlags = (levelFlags & 0xFFFF0000) | static_cast<std::uint32_t>(std::min(level, kMaxLevel));
  }
  bool Has(std::uint32_t flag) const { return (levelFlags & flag) != 0; }
  void Set(std::uint32_t flag) { levelFlags |= flag; }
  void Clear(std::uint32_t flag) { levelFlags &= ~flag; }
  int ContentStart() const { return start + StartTagLength(); }
  int End() const { return start + length; }
};
static_assert(sizeof(ElementRecord) == 32, "eight 32-bit words per element");

class ElementIndex {
 public:
  static constexpr int kSegmentSize = 65536;
  // Positions are 32-bit: the index never holds more records than this.
  static constexpr std::int64_t kMaxCount = std::int64_t{1} << 31;

  int Count() const { return m_count; }
  ElementRecord& operator[](ElementPos pos) { return m_segments[pos >> 16][pos & 0xFFFF]; }
  const ElementRecord& operator[](ElementPos pos) const {
    return m_segments[pos >> 16][pos & 0xFFFF];
  }

  // Grows the index towards n records (n > Count()) by one step: at most one new segment is
  // added, and a partial last segment is first filled up. Returns false, unchanged, when
  // memory runs out or n passes kMaxCount.
  bool Grow(std::int64_t n);
  // Frees every segment.
  void Clear();

 private:
  std::vector<std::unique_ptr<ElementRecord[]>> m_segments;  // the segment table
  int m_count = 0;
};
