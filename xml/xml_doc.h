// CXmlDoc: one XML document held as a single text, with an index of where every element
// lies in it. Queries read the text at the offsets of the index; edits rewrite the text and
// shift the offsets. Nothing throws and nothing is shown: operations return true or false
// and leave their findings in the result text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "xml/element_index.h"

class NodeScanner;

class CXmlDoc {
 public:
  CXmlDoc();
  ~CXmlDoc();
  CXmlDoc(const CXmlDoc&) = delete;
  CXmlDoc& operator=(const CXmlDoc&) = delete;

  // Replaces the document by a copy of `text` (null: an empty document) and parses it.
  // Returns whether it is well-formed; the findings are in GetResult(). A text of 2 GiB or
  // more is refused: the document is left empty and the result is false.
  bool SetText(const char* text);
  // The document text, which edits keep serialised.
  const std::string& GetText() const { return m_strDoc; }
  // Findings of the last SetText, LoadFile or SaveFile; empty after a clean run.
  const std::string& GetResult() const { return m_strResult; }
  // Byte-order-mark bits of the file loaded last.
  unsigned GetDocFlags() const { return m_nDocFlags; }

  // Reads the file at `path` (its encoding told by byte-order mark, declaration or a UTF-8
  // check) into the active code page and parses it. False when the file cannot be read (the
  // document is then empty) or is not well-formed; the findings are in GetResult().
  bool LoadFile(const char* path);
  // Writes the text to `path` in the encoding of its byte-order-mark flags or declaration,
  // else UTF-8, always in a form that LoadFile reads back as the same text (a declared UTF-16
  // gets its mark, UTF-32 becomes UTF-8; see XmlFile::WriteText). The file is replaced by a
  // temporary one only when all of it was written, so false leaves the old file as it was;
  // where a rename cannot stand in for writing the file (a folder that allows no new file,
  // several links, a dangling symbolic link, no regular file) it is written in place, as a
  // plain write would, and a failure may leave it cut short.
  bool SaveFile(const char* path);
  // The same, and a regular file written has the permission bits `mode` (0600 for a file
  // that holds a password) from before it holds any text, whatever the old file's mode or
  // the umask. False, with the old file untouched, when it cannot be given that mode.
  bool SaveFile(const char* path, unsigned mode);

  // Positions: parent, main (the current element) and child (the current child of main).
  // Back to the top level, with no element selected.
  void ResetPosition();
  // Selects the next element named `path` (null or "": any) after the main element among its
  // siblings. False, changing nothing, when there is none.
  bool FindElement(const char* path = nullptr);
  // Selects the next child named `path` after the child position under the main element
  // (selecting the first top-level element first when there is no main element).
  bool FindChildElement(const char* path = nullptr);
  // Moves one level down: the child becomes main. False without a main element.
  bool EnterElement();
  // Moves one level up: main becomes the child. False at the top level.
  bool LeaveElement();
  // The decoded text of the child element; "" without one, or when it is empty, unended or
  // has child elements.
  std::string GetChildText() const;

  // Adds an element after the main element (the last at its level when there is none), with
  // `data` escaped as its text; flag 0x02 writes no line break (but one always goes between a
  // lone lead byte ending the text and the new element). Positions become (parent, new, 0).
  // False when the document would pass its size limits.
  bool AddElement(const char* name, const char* data = nullptr, int flags = 0);
  // Adds a child of the main element after the child position (or as the last child).
  // Positions become (parent, main, new). False, changing nothing, without a main element.
  bool AddChildElement(const char* name, const char* data = nullptr, int flags = 0);
  bool AddChildElement(const char* name, int value, int flags = 0);
  // Sets attribute `name` of the main element to `value`, escaped and double-quoted,
  // replacing an existing value. False without a main element.
  bool SetAttribute(const char* name, const char* value, int flags = 0);
  bool SetAttribute(const char* name, int value, int flags = 0);

 private:
  friend class XmlDocProbe;  // tests look at the index

  struct NodeInsert;
  class NameStack;

  ElementRecord& Rec(ElementPos pos) { return (*m_pElemIndex)[pos]; }
  const ElementRecord& Rec(ElementPos pos) const { return (*m_pElemIndex)[pos]; }
  ElementPos SetPosition(ElementPos parent, ElementPos main, ElementPos child);
  ElementPos NewElementSlot();
  bool ReserveElements(std::int64_t n);

  // Parsing.
  bool ParseDocument();
  ElementPos ParseElements(ElementPos parent, NodeScanner& scanner);
  void CloseUnended(const NameStack& open, int from, int closedAt);
  bool CheckWellFormed() const;
  void NoteProblem(ElementPos current);
  void AppendFinding(const char* kind, std::string_view tagName, int offset, int offset2 = -1);

  // Navigation.
  ElementPos FindSibling(ElementPos parent, ElementPos after, const char* path) const;
  std::string GetElementText(ElementPos pos) const;
  std::string_view GetTagName(ElementPos pos) const;

  // Files.
  bool ReadFileText(const char* path);
  bool WriteFileText(const char* path, int mode);

  // Editing.
  bool InsertElement(const char* name, const char* data, int flags);
  int InsertNodeText(ElementPos parent, ElementPos& previous, NodeInsert& insert);
  void LinkElement(ElementPos parent, ElementPos previous, ElementPos element);
  std::string EndTagName(ElementPos element) const;
  void AdjustOffsets(ElementPos element, int delta);
  void ShiftSubtree(ElementPos root, int delta);
  void ReplaceText(int offset, int replacedLength, std::string_view text);
  bool FitsText(std::int64_t growth) const;

  std::string m_strDoc;
  std::string m_strResult;
  ElementPos m_iPosParent = 0;
  ElementPos m_iPos = 0;
  ElementPos m_iPosChild = 0;
  ElementPos m_iPosFree = 1;
  int m_nNodeType = 0;
  unsigned m_nDocFlags = 0;
  std::unique_ptr<ElementIndex> m_pElemIndex;
};
