// The result record: findings of parsing and file operations, written as a row of empty XML
// elements such as <lone_end_tag tagname="b" offset="3"/>, without line breaks or root.
#pragma once

#include <string>

// Flags of AppendResult: which attribute the text and the number are written as.
inline constexpr int kResultCount = 0x01;     // number as "count"
inline constexpr int kResultType = 0x02;      // text as "type"
inline constexpr int kResultN = 0x04;         // number as "n"
inline constexpr int kResultEncoding = 0x08;  // text as "encoding"
inline constexpr int kResultLength = 0x10;    // number as "length"
inline constexpr int kResultUpdate = 0x20;    // set the attributes on the first finding of the kind
inline constexpr int kResultMsg = 0x40;       // text as "msg"

// A result text of this many characters takes no further finding.
inline constexpr std::size_t kResultTextLimit = 1000;

// Appends one finding of `kind` to `result`: the text (when not null) and the numbers (when
// not -1, or always with the number flags) as attributes. With kResultUpdate the attributes
// go onto the first finding of that kind instead, and nothing happens when there is none.
// Does nothing once `result` holds kResultTextLimit characters.
void AppendResult(std::string& result, const char* kind, const char* text, int flags,
                  int number = -1, int number2 = -1);
