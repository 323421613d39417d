/*
 * Checks JsonString against a table of inputs: the JSON escapes, control characters, valid
 * multi-byte UTF-8 kept as it is, and malformed sequences, each byte of which that starts no valid
 * sequence becomes one replacement.
 */
#include "json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonStringTest, EscapesAndAlwaysValidUtf8) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view expected;
    };
    const Case cases[] = {
        {"plain", "abc", "\"abc\""},
        {"quote and backslash", "C:\\\"x\"", "\"C:\\\\\\\"x\\\"\""},
        {"control characters", std::string_view("\t\n\r\x01\x1f\0", 6), "\"\\t\\n\\r\\u0001\\u001f\\u0000\""},
        {"valid UTF-8 kept", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\""},
        {"a stray continuation byte", "a\x80z", "\"a\xef\xbf\xbdz\""},
        {"a cut sequence", "\xe2\x82", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"an overlong slash", "\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"an encoded surrogate", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"DEL stays", "\x7f", "\"\x7f\""},
    };
    for (const Case& c : cases) {
        // Adds the case's name to any failure reported by the expectation below, so the failing
        // row of the table can be told apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonString(c.text), c.expected);
    }
}

}  // namespace
