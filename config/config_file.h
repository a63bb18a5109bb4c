// The configuration file "VuzeveduRuz.xml" beside the executable: read once at start-up into
// the configuration record, rewritten in full from it after every accepted change.
#pragma once

#include <string>

// The directory of the running executable followed by "VuzeveduRuz.xml".
std::string ConfigFilePath();

// Reads the file at ConfigFilePath() into UploaderConfig. False when it cannot be read or is
// not well-formed; the record then keeps the values it had.
bool LoadConfiguration();
// Writes UploaderConfig to ConfigFilePath() with mode 0600, which the file has from before it
// holds any text (it holds a password). A failed write changes no mode and is not reported;
// it leaves the old file as it was wherever the file could be replaced by a rename. In a
// double-byte code page a value's lead byte that starts no character is written as "?", as
// the file's conversion would make it, so that it cannot take the markup after it along.
void SaveConfiguration();

// The same with another file, for tests and tools.
bool LoadConfigurationFrom(const std::string& path);
bool SaveConfigurationTo(const std::string& path);
