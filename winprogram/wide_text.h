#pragma once

#include <string>
#include <string_view>

// The Win32 boundary: the program's UTF-16 text as the wchar_t strings the API takes and gives. On Windows
// both are 16-bit code units, so the conversion is a cast.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline wchar_t* Wide(std::u16string& text) {
    return reinterpret_cast<wchar_t*>(text.data());
}

inline std::u16string FromWide(std::wstring_view text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}
