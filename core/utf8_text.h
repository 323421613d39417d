#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// UTF-16 text as UTF-8. A registry string may hold any 16-bit units: a surrogate without its partner
// becomes U+FFFD, so the result is always valid UTF-8.
std::string Utf8FromUtf16(std::u16string_view text);

// UTF-8 text with every invalid byte replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// UTF-8 text as UTF-16, invalid bytes replaced by U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);

// `value`'s last `digits` hexadecimal digits, in lower case, appended to `out`. By hand rather than with
// snprintf, which brings the C runtime's whole formatter into the Windows tool.
void AppendHexDigits(std::string& out, unsigned value, int digits);

// Equal once ASCII letters are folded to upper case, every other unit compared as it is: how Windows matches
// the ASCII names this program looks for (registry keys and values, files on a Windows volume, architecture
// names), in UTF-8 or UTF-16 alike; a name outside ASCII never matches one of them.
template <typename TChar>
constexpr TChar AsciiUpper(TChar c) {
    return c >= TChar('a') && c <= TChar('z') ? TChar(c - 'a' + 'A') : c;
}
template <typename TChar>
bool EqualIgnoringAsciiCase(std::basic_string_view<TChar> a, std::basic_string_view<TChar> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](TChar x, TChar y) { return AsciiUpper(x) == AsciiUpper(y); });
}
inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return EqualIgnoringAsciiCase<char>(a, b);
}
inline bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    return EqualIgnoringAsciiCase<char16_t>(a, b);
}
