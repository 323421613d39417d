#include "value_formatting.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

using namespace std::string_view_literals;

namespace {

TEST(TrimTextTest, DropsOnlyUnitsUpToCode32AtBothEnds) {
    struct Case {
        const char* name;
        std::u16string_view text;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {"empty", u""sv, u""sv},
        {"blanks only", u"  \t  "sv, u""sv},
        {"control characters only", u"\x01\x02\x1f\x20"sv, u""sv},
        {"NUL at both ends", u"\0Windows\0"sv, u"Windows"sv},
        {"tabs and line breaks", u"\t\r\n Windows XP \r\n\x1f"sv, u"Windows XP"sv},
        {"inner blanks untouched", u"  Windows 7 \t Ultimate  "sv, u"Windows 7 \t Ultimate"sv},
        {"inner NUL untouched", u" a\0b "sv, u"a\0b"sv},
        {"code 33 is not blank", u"!x!"sv, u"!x!"sv},
        {"code 127 kept", u"\x7f x \x7f"sv, u"\x7f x \x7f"sv},
        {"C1 controls kept", u"\u0085x\u009f"sv, u"\u0085x\u009f"sv},
        {"no-break space kept", u"\u00a0x\u00a0 "sv, u"\u00a0x\u00a0"sv},
        {"ideographic space kept", u"\u3000x\u3000"sv, u"\u3000x\u3000"sv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrimText(c.text), c.expected);
    }
}

TEST(FormatInstallDateTest, EnglishTextsAcrossTheWhole32BitRange) {
    // Expected texts computed independently with Python's datetime (UTC, the same wall-clock reading).
    struct Case {
        const char* name;
        std::int32_t seconds;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {"epoch", 0, u"Thursday, January 1, 1970, at 12:00 AM"},
        {"one second before the epoch", -1, u"Wednesday, December 31, 1969, at 11:59 PM"},
        {"a day and a second before the epoch", -86401, u"Tuesday, December 30, 1969, at 11:59 PM"},
        {"largest value", std::numeric_limits<std::int32_t>::max(), u"Tuesday, January 19, 2038, at 03:14 AM"},
        {"most negative value", std::numeric_limits<std::int32_t>::min(), u"Friday, December 13, 1901, at 08:45 PM"},
        {"13:05", 47100, u"Thursday, January 1, 1970, at 01:05 PM"},
        {"midnight", 1256169600, u"Thursday, October 22, 2009, at 12:00 AM"},
        {"last second of the morning", 1256212799, u"Thursday, October 22, 2009, at 11:59 AM"},
        {"noon", 1256212800, u"Thursday, October 22, 2009, at 12:00 PM"},
        {"09:07", 1004000820, u"Thursday, October 25, 2001, at 09:07 AM"},
        {"seconds do not carry", 1351249199, u"Friday, October 26, 2012, at 10:59 AM"},
        {"leap day", 951865200, u"Tuesday, February 29, 2000, at 11:00 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatInstallDate(c.seconds, EnglishDateLocale()), c.expected);
    }
}

// A two-letter name that shows its own index, to catch a weekday or month taken from the wrong slot.
std::u16string IndexedName(char16_t kind, std::size_t index) {
    return std::u16string{kind, static_cast<char16_t>(u'a' + index)};
}

TDateLocale IndexedLocale() {
    TDateLocale locale;
    for (std::size_t i = 0; i < locale.weekdayNames.size(); ++i) {
        locale.weekdayNames[i] = IndexedName(u'W', i);
    }
    for (std::size_t i = 0; i < locale.monthNames.size(); ++i) {
        locale.monthNames[i] = IndexedName(u'M', i);
    }
    locale.timeSeparator = u'.';
    return locale;
}

TEST(FormatInstallDateTest, NamesAndSeparatorComeFromTheLocale) {
    const TDateLocale locale = IndexedLocale();
    constexpr std::int32_t kSecondsPerDay = 86400;
    constexpr std::int32_t kFirstSunday1970 = 3 * kSecondsPerDay;

    for (std::size_t day = 0; day < 7; ++day) {
        SCOPED_TRACE(day);
        const std::u16string text =
            FormatInstallDate(kFirstSunday1970 + static_cast<std::int32_t>(day) * kSecondsPerDay, locale);
        EXPECT_EQ(text.substr(0, 2), IndexedName(u'W', day)) << testing::PrintToString(text);
    }

    // Day of the year on which each month of 1970 begins.
    constexpr std::int32_t kMonthStarts[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    for (std::size_t month = 0; month < 12; ++month) {
        SCOPED_TRACE(month);
        const std::u16string text = FormatInstallDate((kMonthStarts[month] + 14) * kSecondsPerDay, locale);
        std::u16string expectedTail = IndexedName(u'M', month);
        expectedTail += u" 15, 1970, at 12.00 AM";
        EXPECT_EQ(text.substr(4), expectedTail) << testing::PrintToString(text);
    }

    // The designators stay uppercase English whatever the locale.
    EXPECT_EQ(FormatInstallDate(47100, locale), u"We, Ma 1, 1970, at 01.05 PM");
}

TEST(TimeSeparatorFromTest, OneUnitIsUsedAnythingElseGivesAColon) {
    struct Case {
        const char* name;
        std::u16string_view setting;
        char16_t expected;
    };
    const Case cases[] = {
        {"colon", u":", u':'}, {"dot", u".", u'.'},        {"letter", u"h", u'h'},
        {"empty", u"", u':'},  {"two units", u"::", u':'}, {"surrogate pair", u"\U0001F552", u':'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeSeparatorFrom(c.setting), c.expected);
    }
}

TEST(FormatMemorySizeTest, WholeDecimalGigabytes) {
    struct Case {
        const char* name;
        bool ok;
        std::uint64_t bytes;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {"16 GiB", true, 16ull << 30, u"17GB"},
        {"just under one gigabyte", true, 999999999, u"0GB"},
        {"one gigabyte", true, 1000000000, u"1GB"},
        {"nothing", true, 0, u"0GB"},
        {"largest count", true, std::numeric_limits<std::uint64_t>::max(), u"18446744073GB"},
        {"failed probe", false, 16ull << 30, u"GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatMemorySize(c.ok, c.bytes), c.expected);
    }
}

TEST(BootTypeNameTest, ThreeNamedModesOthersEmpty) {
    struct Case {
        int mode;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {0, u"Normal Boot"}, {1, u"Safe Mode"}, {2, u"Safe Mode w/ Networking"}, {3, u""}, {-1, u""},
        {INT_MAX, u""},      {INT_MIN, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(BootTypeName(c.mode), c.expected);
    }
}

}  // namespace
