#pragma once

#include <string>
#include <string_view>

// UTF-16 text as UTF-8. A registry string may hold any 16-bit units: a surrogate without its partner
// becomes U+FFFD, so the result is always valid UTF-8.
std::string Utf8FromUtf16(std::u16string_view text);
