// The web link of an uploaded file, as it goes to the clipboard.
#pragma once

#include <string>

// "http://" + host + "/" + directory + "/" + name, each piece as held, except that the
// directory and the name have "%", "#" and "?" percent-encoded (they would start an escape,
// a fragment or a query), and every piece has each byte that is no character of the active
// code page percent-encoded (it would reach the clipboard as U+FFFD). Blanks, Chinese and
// every other character stay as they are.
std::string FileLink(const std::string& httpAddr, const std::string& directory,
                     const std::string& name);
