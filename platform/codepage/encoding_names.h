// The encoding names the program recognises and the code page each one stands for.
// Names come from byte-order marks, XML declarations and HTML meta tags; the table is
// shared by the XML encoding lookup and by the detection of the system code page.
#pragma once

#include <span>
#include <string_view>

namespace platform {

struct EncodingName {
  std::string_view name;  // lower case, never starting with a digit
  int codePage;           // Windows code page number
};

// Every known name, grouped by code page. Read-only.
extern const std::span<const EncodingName> EncodingNameTable;

// Code page of an already lower-cased name; -1 when the table does not hold it.
int LookupEncodingName(std::string_view lowerCaseName);

}  // namespace platform
