// The whitespace of XML text: tab, line feed, carriage return and space.
#pragma once

inline bool IsXmlWhitespace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
