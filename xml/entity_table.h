// The table of named character references.
#pragma once

#include <span>
#include <string_view>

struct Entity {
  std::string_view name;  // as HTML spells it; 64 names differ from another only by case
  int codePoint;
};

// Every named reference the decoder knows, sorted by the bytes of the name. Read-only.
extern const std::span<const Entity> EntityTable;

// Code point of a reference name: the exact spelling first, then the lower-case one, so
// "Agrave" gives U+00C0 and "agrave" or "AGRAVE" U+00E0. Returns 0 for an unknown name.
int EntityCodePoint(std::string_view name);
