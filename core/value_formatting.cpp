/*
 * Turns raw system values into the UTF-16 texts a report shows: zero-padded decimals, an install
 * date in a locale's names, memory in whole gigabytes, boot mode names, and text trimmed of blank
 * ends. FormatInstallDate and FormatMemorySize build their numbers with Digits.
 */
#include "value_formatting.h"

#include <chrono>
#include <cstddef>

namespace {

constexpr std::uint64_t kBytesPerGigabyte = 1000000000;
// Every unit up to U+0020 counts as blank: space, tab, NUL and the other C0 controls.
constexpr char16_t kLastBlankUnit = 32;
constexpr std::u16string_view kMemoryUnit = u"GB";

constexpr std::array<std::u16string_view, 3> kBootTypeNames = {
    u"Normal Boot",
    u"Safe Mode",
    u"Safe Mode w/ Networking",
};

bool IsBlank(char16_t unit) {
    return unit <= kLastBlankUnit;
}

}  // namespace

std::u16string Digits(std::uint64_t value, std::size_t width) {
    std::u16string digits;
    // Digits are produced least significant first and inserted at the front, and the do-while
    // writes "0" for zero. Padding only widens: Digits(7, 2) gives "07", and a wider number is
    // never cut.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), u'0');
    }
    return digits;
}

const TDateLocale& EnglishDateLocale() {
    static const TDateLocale kEnglish{
        {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
        {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October",
         u"November", u"December"},
        u':',
    };
    return kEnglish;
}

char16_t TimeSeparatorFrom(std::u16string_view localeSetting) {
    // Only a one-unit setting is used; an empty or longer one falls back to a colon.
    return localeSetting.size() == 1 ? localeSetting.front() : u':';
}

std::u16string TrimText(std::u16string_view text) {
    std::size_t first = 0;
    std::size_t end = text.size();
    while (first < end && IsBlank(text[first])) {
        ++first;
    }
    while (end > first && IsBlank(text[end - 1])) {
        --end;
    }
    return std::u16string{text.substr(first, end - first)};
}

std::u16string FormatInstallDate(std::int32_t seconds, const TDateLocale& locale) {
    using namespace std::chrono;

    // Milliseconds in 64 bits: no 32-bit value can overflow, and values with the top bit set lie before 1970.
    const sys_time<milliseconds> moment{milliseconds{std::int64_t{seconds} * 1000}};
    // floor rounds toward earlier days, so a moment before 1970 keeps a non-negative time of day:
    // -1 second gives 31 December 1969 at 23:59:59.
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const weekday dayOfWeek{day};
    // hh_mm_ss truncates, so 10:59:59 stays 10:59.
    const hh_mm_ss<milliseconds> time{moment - day};

    const auto hourOfDay = static_cast<unsigned>(time.hours().count());
    // Hour 0 shows as 12 AM and hour 13 as 1 PM. For 1700000000 seconds, the English locale gives
    // "Tuesday, November 14, 2023, at 10:13 PM".
    const unsigned hourOf12 = hourOfDay % 12 == 0 ? 12 : hourOfDay % 12;

    std::u16string text = locale.weekdayNames[dayOfWeek.c_encoding()];
    text += u", ";
    text += locale.monthNames[static_cast<unsigned>(date.month()) - 1];
    text += u' ';
    text += Digits(static_cast<unsigned>(date.day()));
    text += u", ";
    text += Digits(static_cast<std::uint64_t>(static_cast<int>(date.year())), 4);
    text += u", at ";
    text += Digits(hourOf12, 2);
    text += locale.timeSeparator;
    text += Digits(static_cast<unsigned>(time.minutes().count()), 2);
    text += hourOfDay < 12 ? u" AM" : u" PM";
    return text;
}

std::u16string FormatMemorySize(bool ok, std::uint64_t bytes) {
    std::u16string text;
    if (ok) {
        // Gigabytes of 10^9 bytes, truncated: 17179869184 bytes give "17GB". A failed read gives
        // the unit alone.
        text = Digits(bytes / kBytesPerGigabyte);
    }
    text += kMemoryUnit;
    return text;
}

std::u16string BootTypeName(int mode) {
    // Only the three documented modes have a name; anything else leaves the row empty.
    if (mode < 0 || static_cast<std::size_t>(mode) >= kBootTypeNames.size()) {
        return {};
    }
    return std::u16string{kBootTypeNames[static_cast<std::size_t>(mode)]};
}
