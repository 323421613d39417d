#include "report_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "report_fixture.h"

namespace {

TEST(TerminalSafe, NoStoredCharacterCanEndALineOrStartAnEscapeSequence) {
    struct Case {
        std::u16string text;
        std::string expected;
    };
    const Case cases[] = {
        {u"plain C:\\WINDOWS", "plain C:\\WINDOWS"},
        {u"\x1b]0;title\a", "\\x1b]0;title\\x07"},
        {u"line\r\nProduct key (firmware): FAKE", "line\\x0d\\x0aProduct key (firmware): FAKE"},
        {u"tab\there", "tab\\x09here"},
        {std::u16string(u"nul\0end", 7), "nul\\x00end"},
        {u"del\x7f", "del\\x7f"},
        {u"c1\u0085\u009b31m", "c1\\x85\\x9b31m"},
        {u"sep\u2028par\u2029", "sep\\u2028par\\u2029"},
        {u"\u00e9\u65e5\U0001F600", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"},
        {std::u16string(u"lone ") + char16_t(0xd800) + u"x", "lone \xef\xbf\xbdx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalSafe(c.text), c.expected) << c.expected;
    }
    EXPECT_EQ(TerminalSafe(std::string_view("/mnt/\xff\n\x1b[31m")), "/mnt/\xef\xbf\xbd\\x0a\\x1b[31m");
}

TEST(ReportText, OneLinePerRowReadWithTheExtrasAfterThem) {
    TReport report = HostileReport();
    report.firmwareKey = "ABCDE-FGHIJ-KLMNO-PQRST-UVWXY";
    const std::string text = ReportText(report);
    EXPECT_EQ(
        text.rfind("Operating System: Windows\\x1b[2J\\x0aProduct key (firmware): FAKEK-FAKEK, \"quoted\"\\u2028\n"
                   "System Type:\nTotal Physical RAM:\nProduct Id: value D\n",
                   0),
        0u)
        << text;
    EXPECT_EQ(text.find("PC Name"), std::string::npos) << text;
    EXPECT_NE(text.find("\nInternet Explorer: value N\nDisplay Version: 23H2\\x1b]0;title\\x07\n"
                        "Installation Type: Client\nArchitecture: ARM64\n"
                        "Product key (firmware): ABCDE-FGHIJ-KLMNO-PQRST-UVWXY\n"),
              std::string::npos)
        << text;
    for (const char c : text) {
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << text;
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);
}

}  // namespace
