// The encoding a text declares: in an XML declaration at its very start, or in the
// Content-Type meta tag in the head of an HTML page.
#pragma once

#include <string>
#include <string_view>

// The declared encoding name, or "" when the text declares none. Reads up to the first zero
// byte; names and values compare without ASCII case.
std::string DetectDeclaredEncoding(std::string_view text);
