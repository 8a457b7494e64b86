#pragma once
// The service variables of the platform layer: os_type, os_device,
// os_version, os_browser, browser_width and browser_height (read-only).
#include <string>

// Registers the six service variables; the built-in table calls it last.
void InitQuixBuiltInVariables();

// The version number of a version text: its first three dot-separated
// numbers major.minor.patch (missing ones are 0, anything after them is
// ignored) as major * 2^24 + minor * 2^12 + patch, minor and patch kept to
// 12 bits each; 0 for a text that does not begin with a digit.
double OsVersionNumber(const std::string& text);
// The running system's version number (the text of the platform layer's
// OsVersionText), read once.
double GetVersionM();
