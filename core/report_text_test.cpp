/*
 * Pins down the escaping rules and the layout of a report's text. TerminalSafe is checked on
 * UTF-16 and on raw bytes, and ByteExactText on raw bytes. Both are then checked together for
 * collisions, since no two distinct inputs may give the same output. The ReportText test runs the
 * hostile fixture and checks several things: line order, which rows are left out, that no raw
 * control byte survives, and the number of lines.
 */
#include "report_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "report_fixture.h"

namespace {

TEST(TerminalSafe, NoStoredCharacterCanEndALineOrStartAnEscapeSequence) {
    struct Case {
        std::u16string text;
        std::string expected;
    };
    // A CR LF followed by caption-like text must stay escaped on the same line, so it cannot pass
    // for a line of its own. The unpaired 0xd800 reaches escaping as U+FFFD, which lies outside
    // every range and is kept as its three bytes.
    const Case cases[] = {
        {u"plain", "plain"},
        {u"C:\\WINDOWS", "C:\\\\WINDOWS"},
        {u"\x1b]0;title\a", "\\x1b]0;title\\x07"},
        {u"line\r\nProduct key (firmware): FAKE", "line\\x0d\\x0aProduct key (firmware): FAKE"},
        {u"tab\there", "tab\\x09here"},
        {std::u16string(u"nul\0end", 7), "nul\\x00end"},
        {u"del\x7f", "del\\x7f"},
        {u"c1\u0080\u0085\u009b31m\u009f", "c1\\u0080\\u0085\\u009b31m\\u009f"},
        {u"sep\u2028par\u2029", "sep\\u2028par\\u2029"},
        {u"\u202egnp.exe", "\\u202egnp.exe"},
        {u"\u202a\u202b\u202c\u202d", "\\u202a\\u202b\\u202c\\u202d"},
        {u"zero\u200bwidth\u200c\u200d\u200e\u200f", "zero\\u200bwidth\\u200c\\u200d\\u200e\\u200f"},
        {u"\u2060\u2066isolate\u2069", "\\u2060\\u2066isolate\\u2069"},
        {u"\ufeffmark", "\\ufeffmark"},
        // Stored escapes are not characters: they read differently from the escapes of characters.
        {u"Win\\x1b", "Win\\\\x1b"},
        {u"Win\x1b", "Win\\x1b"},
        {u"\\u2028", "\\\\u2028"},
        {u"\\\\", "\\\\\\\\"},
        // Near the escaped ranges, and everything else: kept.
        {u"\u00a0\u200a\u2010\u202f\u205f\u206a\ufefe\ufffd", "\u00a0\u200a\u2010\u202f\u205f\u206a\ufefe\ufffd"},
        {u"\u00e9\u65e5\U0001F600", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"},
        {std::u16string(u"lone ") + char16_t(0xd800) + u"x", "lone \xef\xbf\xbdx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalSafe(c.text), c.expected) << c.expected;
    }
}

TEST(TerminalSafe, BytesThatAreNotUtf8AreEachShownAsAnEscape) {
    struct Case {
        std::string_view bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"/mnt/\xff\n\x1b[31m", "/mnt/\\xff\\x0a\\x1b[31m"},
        {"bad\xfe", "bad\\xfe"},
        {"cut \xe2\x80", "cut \\xe2\\x80"},
        {"cut \xe2\x80x", "cut \\xe2\\x80x"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"a lone continuation \x85", "a lone continuation \\x85"},
        {"a C1 control \xc2\x85", "a C1 control \\u0085"},
        {"valid \xc3\xa9\xf0\x9f\x98\x80", "valid \xc3\xa9\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalSafe(c.bytes), c.expected) << c.expected;
    }
}

TEST(ByteExactText, KeepsEveryByteWithOnlyBackslashesAndInvalidBytesEscaped) {
    struct Case {
        std::string_view bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"/mnt/win", "/mnt/win"},
        {"bad\xff", "bad\\xff"},
        {"C:\\x41", "C:\\\\x41"},
        {"cut \xe2\x80x", "cut \\xe2\\x80x"},
        // Characters stay what they are: the machine formats carry them exact.
        {"line\nesc\x1b c1\xc2\x85 \xe2\x80\xae", "line\nesc\x1b c1\xc2\x85 \xe2\x80\xae"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByteExactText(c.bytes), c.expected) << c.expected;
    }
}

// Paths that differ, however little, never look alike: not on a terminal, not in JSON or CSV.
TEST(ByteExactText, DifferentPathsGiveDifferentTextsAndTerminalLines) {
    // Each neighbouring group holds inputs a simpler scheme would confuse. Examples are a raw byte
    // beside its stored escape text, a lone byte beside the same code point encoded, and a cut
    // sequence beside U+FFFD. A set drops duplicates, so a set as large as the array shows that
    // every output differs.
    const std::string_view paths[] = {
        "bad\xff",   "bad\xfe",   "bad\\xff",      "bad\\\\xff", "bad\xc3\xbf", "a\x85",
        "a\xc2\x85", "a\\u0085",  "a\\x85",        "a\x1b",      "a\\x1b",      "a\xe2\x80\xa8",
        "a\\u2028",  "a\xe2\x80", "a\xef\xbf\xbd", "a\\",        "a\\\\",
    };
    std::set<std::string> exact;
    std::set<std::string> shown;
    for (const std::string_view path : paths) {
        exact.insert(ByteExactText(path));
        shown.insert(TerminalSafe(path));
    }
    EXPECT_EQ(exact.size(), std::size(paths));
    EXPECT_EQ(shown.size(), std::size(paths));
}

TEST(ReportText, OneLinePerRowReadWithTheExtrasAfterThem) {
    TReport report = HostileReport();
    report.firmwareKey = "ABCDE-FGHIJ-KLMNO-PQRST-UVWXY";
    const std::string text = ReportText(report);
    // rfind from position 0 only tests whether the text starts with these lines. The first row's
    // injected break and fake caption stay on its own line. The NoValue and empty read rows show
    // the caption alone.
    EXPECT_EQ(
        text.rfind("Operating System: Windows\\x1b[2J\\x0aProduct key (firmware): FAKEK-FAKEK, \"quoted\"\\u2028\n"
                   "System Type:\nTotal Physical RAM:\nProduct Id: value D\nActivation Code: 1=1, -2\n"
                   "Build Version: Win\\\\x1b \\\\\\\\ \\\\u2028\n"
                   "Internal Version: \\u202egnp.exe\\u200b\\u2066\\ufeff\\u0085\\u009b\n",
                   0),
        0u)
        << text;
    // The fixture names PC Name only among its fact errors, which must not reach this text.
    EXPECT_EQ(text.find("PC Name"), std::string::npos) << text;
    EXPECT_NE(text.find("\nReg. Owner: \\x09=1\nSystem Boot Type: \\x0d=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nInternet Explorer: value N\nDisplay Version: 23H2\\x1b]0;title\\x07\n"
                        "Installation Type: Client\nArchitecture: ARM64\n"
                        "Product key (firmware): ABCDE-FGHIJ-KLMNO-PQRST-UVWXY\n"),
              std::string::npos)
        << text;
    // Bytes from 0x80 up pass as unsigned char, so this fails only on a byte below 0x20 other than
    // a newline.
    for (const char c : text) {
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << text;
    }
    // Eighteen newlines mean eighteen lines, since no value may add a raw one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);
}

}  // namespace
