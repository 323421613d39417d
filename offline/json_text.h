#pragma once

#include <string>
#include <string_view>

// `text` as a JSON string literal, quotes included. `text` is UTF-8 that may be broken (a path's bytes):
// each byte that starts no valid sequence becomes U+FFFD, so the result is always valid UTF-8.
std::string JsonString(std::string_view text);

// The same for a byte string that should be UTF-8 but may not be, without the quotes and escapes.
std::string ValidUtf8(std::string_view text);
