#include "data/digest.h"

// Pending: the digests are being built.
std::string MD5Text(const void*, size_t) { return {}; }
std::string SHA1Text(const void*, size_t) { return {}; }
std::string Base64Encode(const void*, size_t) { return {}; }
bool Base64Decode(const char*, std::vector<uint8_t>* out) { out->clear(); return false; }
