/*
 * Turns a system error into one console line: the joined message with trailing spaces and line
 * breaks removed, then its number.
 */
#include "system_error.h"

#include "utf8_text.h"
#include "wide_text.h"

std::string SystemErrorText(DWORD error) {
    std::wstring text = SystemMessage(error, TMessageLines::kJoined);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\r' || text.back() == L'\n')) {
        text.pop_back();
    }
    std::string result = text.empty() ? "system error" : Utf8FromUtf16(FromWide(text));
    return result + " (error " + std::to_string(error) + ")";
}
