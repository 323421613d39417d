#include "system_error.h"

#include <array>
#include <string_view>

#include "utf8_text.h"
#include "wide_text.h"

std::string SystemErrorText(DWORD error) {
    std::array<wchar_t, 512> buffer{};
    // FORMAT_MESSAGE_MAX_WIDTH_MASK: no line breaks in the text.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                       nullptr, error, 0, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
    std::wstring_view text(buffer.data(), length);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\r' || text.back() == L'\n')) {
        text.remove_suffix(1);
    }
    std::string result = text.empty() ? "system error" : Utf8FromUtf16(FromWide(text));
    return result + " (error " + std::to_string(error) + ")";
}
