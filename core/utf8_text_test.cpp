/*
 * Checks Utf8FromUtf16 at each UTF-8 length boundary and with surrogates unpaired in every
 * position. SCOPED_TRACE names the failing case.
 */
#include "utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(Utf8FromUtf16Test, EncodesEveryRangeAndReplacesLoneSurrogates) {
    struct Case {
        const char* name;
        std::u16string_view text;
        std::string_view expected;
    };
    // In "two highs, then a low", the first high is followed by another high, so it becomes
    // U+FFFD. The second high pairs with the low into U+10000.
    const Case cases[] = {
        {"empty", u"", ""},
        {"ASCII and NUL", std::u16string_view(u"a\0b", 3), std::string_view("a\0b", 3)},
        {"two bytes", u"\u00e9\u07ff", "\xc3\xa9\xdf\xbf"},
        {"three bytes", u"\u0800\u20ac\uffff", "\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbf"},
        {"a pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
        {"highest pair", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
        {"lone high", u"a\xd800z", "a\xef\xbf\xbdz"},
        {"lone low", u"\xdc00", "\xef\xbf\xbd"},
        {"high at the end", u"x\xdbff", "x\xef\xbf\xbd"},
        {"low before high", u"\xdc00\xd800", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"two highs, then a low", u"\xd800\xd800\xdc00", "\xef\xbf\xbd\xf0\x90\x80\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8FromUtf16(c.text), c.expected);
    }
}

}  // namespace
