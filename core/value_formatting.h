#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The names and separator the installation date is written with, read from the user's locale once at
// start-up. Weekdays start with Sunday.
struct TDateLocale {
    std::array<std::u16string, 7> weekdayNames;
    std::array<std::u16string, 12> monthNames;
    char16_t timeSeparator = u':';
};

// English names and a colon: what the formatting uses when no locale has been read.
const TDateLocale& EnglishDateLocale();

// The separator the time is written with: the locale's setting when it is exactly one character,
// otherwise a colon.
char16_t TimeSeparatorFrom(std::u16string_view localeSetting);

inline constexpr std::u16string_view kSystemTypeText = u"32-Bit (x86) Edition";

// Drops leading and trailing UTF-16 units with a code of 32 or below; everything else stays.
std::u16string TrimText(std::u16string_view text);

// "Thursday, January 1, 1970, at 12:00 AM" for 0: seconds since 1970 shown as wall-clock time, with no
// time-zone conversion.
std::u16string FormatInstallDate(std::int32_t seconds, const TDateLocale& locale);

// Whole decimal gigabytes followed by "GB"; just "GB" when the probe failed.
std::u16string FormatMemorySize(bool ok, std::uint64_t bytes);

std::u16string BootTypeName(int mode);

// Decimal digits, zero-padded on the left to at least `width`.
std::u16string Digits(std::uint64_t value, std::size_t width = 1);
