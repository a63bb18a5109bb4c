// Escaping plain text for element content and attribute values, and decoding references
// back into plain text in the active code page.
#pragma once

#include <string>

// Option bit of EscapeText: also escape double quotes and apostrophes.
inline constexpr int kEscapeAttribute = 0x100;

// The five replacements, numbered 1 to 5; entry 0 stands for "needs no escape".
inline constexpr const char* EscapeStrings[] = {"", "&lt;", "&amp;", "&gt;", "&quot;", "&apos;"};

// Returns `text` with "<", "&" and ">" replaced, and in attribute mode (kEscapeAttribute in
// `options`) also '"' and "'". A double-byte character of the active code page is copied
// whole. Other option bits change nothing; a null text gives "".
std::string EscapeText(const char* text, int options = 0);

// Returns the first `length` bytes of `text` (all of it up to its NUL when -1) with named
// and numeric character references decoded into the active code page. A reference that is
// malformed, unknown, out of range or not representable stays as written. Never fails;
// `options` (the document flags) change nothing.
std::string UnescapeText(const char* text, int length = -1, int options = 0);
