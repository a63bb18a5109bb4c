// The configuration file "VuzeveduRuz.xml" in the configuration folder (beside the executable
// when that folder can be written): read once at start-up into the configuration record,
// rewritten in full from it after every accepted change.
#pragma once

#include <string>

inline constexpr char kConfigFileName[] = "VuzeveduRuz.xml";

// ConfigFolder() followed by "/" and kConfigFileName.
std::string ConfigFilePath();

// Reads the file at ConfigFilePath() into UploaderConfig (while that file does not exist and
// the executable's folder is read-only, the file beside the executable, if any). False when
// it cannot be read or is not well-formed; the record then keeps the values it had.
bool LoadConfiguration();
// Writes UploaderConfig to ConfigFilePath() with mode 0600, which the file has from before it
// holds any text (it holds a password), creating the fallback folder when that is the one.
// A failed write changes no mode and leaves the old file as it was wherever the file could be
// replaced by a rename; it returns false with the system's reason in `reason`. In a
// double-byte code page a value's lead byte that starts no character is written as "?", as
// the file's conversion would make it, so that it cannot take the markup after it along.
bool SaveConfiguration(std::string* reason = nullptr);
// From now on every SaveConfiguration fails with `reason` and writes nothing (a file that
// must not be replaced in this run); AllowConfigSaves ends that.
void RefuseConfigSaves(const std::string& reason);
void AllowConfigSaves();

// The same with another file, for tests and tools.
bool LoadConfigurationFrom(const std::string& path);
bool SaveConfigurationTo(const std::string& path, std::string* reason = nullptr);
