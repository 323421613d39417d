#include <gtest/gtest.h>

#include "toolkit.h"

#include <string>

#include "system_error.h"
#include "utf8_text.h"

namespace {

// GetLocaleInfoW as Windows answers it before Windows 7, which does not know LOCALE_IREADINGLAYOUT; every other
// question goes to the system.
int WINAPI LocaleInfoBeforeWindows7(LCID locale, LCTYPE type, LPWSTR data, int size) {
    if ((type & ~LOCALE_RETURN_NUMBER) == LOCALE_IREADINGLAYOUT) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return GetLocaleInfoW(locale, type, data, size);
}

// A system that can say nothing about the locale.
int WINAPI NoLocaleInfo(LCID, LCTYPE, LPWSTR, int) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

TEST(LocaleLayoutTest, RightToLeftLocalesAreKnownWithAndWithoutTheReadingLayout) {
    struct TCase {
        LCID locale;
        const char* name;
        bool rightToLeft;
    };
    const TCase cases[] = {
        {MAKELCID(MAKELANGID(LANG_HEBREW, SUBLANG_DEFAULT), SORT_DEFAULT), "Hebrew", true},
        {MAKELCID(MAKELANGID(LANG_ARABIC, SUBLANG_ARABIC_SAUDI_ARABIA), SORT_DEFAULT), "Arabic", true},
        {MAKELCID(MAKELANGID(LANG_PERSIAN, SUBLANG_DEFAULT), SORT_DEFAULT), "Persian", true},
        {MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT), "English", false},
        {MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT), "German", false},
        {MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), SORT_DEFAULT), "Japanese", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocaleIsRightToLeft(c.locale), c.rightToLeft) << "from the reading layout";
        EXPECT_EQ(LocaleIsRightToLeft(c.locale, LocaleInfoBeforeWindows7), c.rightToLeft) << "from the font signature";
    }
}

TEST(LocaleLayoutTest, ALocaleTheSystemCannotDescribeReadsLeftToRight) {
    EXPECT_FALSE(LocaleIsRightToLeft(LOCALE_SYSTEM_DEFAULT, NoLocaleInfo));
}

// The error box's message for a failed call. The reason's wording is the system's; SystemErrorText carries the same
// message, with its full stop, on one line.
TEST(Win32ErrorMessageTest, TheCallIsNamedWithTheSystemsReasonWithoutItsFullStop) {
    const std::string accessDenied = SystemErrorText(ERROR_ACCESS_DENIED);
    const std::string reason = accessDenied.substr(0, accessDenied.rfind(". (error 5)"));
    struct TCase {
        const char* name;
        DWORD error;
        std::string message;
    };
    const TCase cases[] = {
        {"no reason given", ERROR_SUCCESS, "CreateWindowExW (EDIT) failed"},
        {"a reason without a message", 0x2000abcd, "CreateWindowExW (EDIT) failed"},
        {"access denied", ERROR_ACCESS_DENIED, "CreateWindowExW (EDIT) failed: " + reason},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8FromUtf16(Win32ErrorMessage(L"CreateWindowExW (EDIT)", c.error)), c.message);
    }
}

}  // namespace
