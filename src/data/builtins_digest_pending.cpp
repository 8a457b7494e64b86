#include "data/builtins_digest.h"

#include "code/builtin_accessor.h"

// Pending: these built-ins are being built.
FUNCTION_NOT_AVAILABLE(F_Base64Encode, "base64_encode")
FUNCTION_NOT_AVAILABLE(F_Base64Decode, "base64_decode")
FUNCTION_NOT_AVAILABLE(F_Md5StringUnicode, "md5_string_unicode")
FUNCTION_NOT_AVAILABLE(F_Md5StringUtf8, "md5_string_utf8")
FUNCTION_NOT_AVAILABLE(F_Md5File, "md5_file")
FUNCTION_NOT_AVAILABLE(F_Sha1StringUnicode, "sha1_string_unicode")
FUNCTION_NOT_AVAILABLE(F_Sha1StringUtf8, "sha1_string_utf8")
FUNCTION_NOT_AVAILABLE(F_Sha1File, "sha1_file")
