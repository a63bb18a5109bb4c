// The configuration file "VuzeveduRuz.xml" beside the executable: read once at start-up into
// the configuration record, rewritten in full from it after every accepted change.
#pragma once

#include <string>

// The directory of the running executable followed by "VuzeveduRuz.xml".
std::string ConfigFilePath();

// Reads the file at ConfigFilePath() into UploaderConfig. False when it cannot be read or is
// not well-formed; the record then keeps the values it had.
bool LoadConfiguration();
// Writes UploaderConfig to ConfigFilePath(), readable by its owner only (it holds a
// password). A failed write leaves the old file as it was and is not reported.
void SaveConfiguration();

// The same with another file, for tests and tools.
bool LoadConfigurationFrom(const std::string& path);
bool SaveConfigurationTo(const std::string& path);
