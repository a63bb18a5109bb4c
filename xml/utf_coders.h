// Small UTF-8 and UTF-16 coders that work without the platform's conversions. The UTF-8
// decoder is deliberately lenient: its verdicts decide whether a file is taken as UTF-8.
#pragma once

// Decodes the character at `cursor` and advances past what it consumed. Returns the code
// point, or -1 for an invalid or cut-off sequence (a byte without its top bit is not
// consumed). Overlong forms, surrogates and values above U+10FFFF are not rejected.
int DecodeUtf8Char(const unsigned char*& cursor, const unsigned char* end);

// Writes the UTF-8 bytes of `codePoint` at out[pos] and advances `pos` by their number;
// a null `out` only advances `pos`. The value is not range-checked.
void EncodeUtf8Char(int codePoint, unsigned char* out, int& pos);

// Writes one unit, or a surrogate pair above U+FFFF, at out[pos]; a null `out` only counts.
void EncodeUtf16Char(int codePoint, char16_t* out, int& pos);

// Decodes the character at `cursor` and advances. Returns -1 for a surrogate that is last
// or followed by a zero unit; does not check that a pair is high then low.
int DecodeUtf16Char(const char16_t*& cursor, const char16_t* end);

// True when the text up to its first zero byte (or `length`) decodes with DecodeUtf8Char.
// `multiByteCount` gets the number of sequences of two or more bytes met; `cutOff` tells
// whether a failure was a sequence cut off by the end of the buffer.
bool IsValidUtf8(const unsigned char* data, int length, int* multiByteCount = nullptr,
                 bool* cutOff = nullptr);
