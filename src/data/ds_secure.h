#pragma once
// Device-bound map texts: a map's JSON text in base64 behind an 80-digit
// tag that binds it to this machine and to its own payload.
//
// Text: tag (80 lower-case hexadecimal digits), then the base64 encoding
// of the JSON text and its terminating zero byte. The tag is two SHA-1
// digests: one of a text derived from the device identifier (a text from
// another machine differs here), and an HMAC-SHA1, keyed by the device,
// of the base64 payload (so an altered payload is refused as well). The
// payload is the run of base64 characters after the tag; what follows it
// is not read. Main thread.
#include <cstddef>
#include <string>

constexpr size_t kSecureTagLength = 80;

// The tag for a payload on this device.
std::string SecureMapTag(const char* payload, size_t length);
// The device-bound text of the map with that id; of "{ }" when none.
std::string SecureMapText(int id);
// A new map from a device-bound text of length bytes, or -1 (after one
// line saying why) when it is too short, its tag is not this device's and
// payload's, or its payload is not a JSON object.
int SecureMapFromText(const char* text, size_t length);
