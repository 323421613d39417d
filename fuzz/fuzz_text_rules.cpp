// TrimText, FormatInstallDate, FormatMemorySize and BootTypeName on any input, each checked against what
// its result must look like; the date against a separate civil-calendar computation.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "value_formatting.h"

namespace {

bool IsBlank(char16_t unit) {
    return unit <= 32;
}

void CheckTrim(const std::u16string& text) {
    const std::u16string trimmed = TrimText(text);
    Require(trimmed.empty() || (!IsBlank(trimmed.front()) && !IsBlank(trimmed.back())), "trimmed ends are not blank");
    const std::size_t at = text.find(trimmed);
    Require(at != std::u16string::npos, "trimmed text is part of the text");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool inside = !trimmed.empty() && i >= at && i < at + trimmed.size();
        Require(inside || IsBlank(text[i]), "only blanks are dropped");
    }
    Require(TrimText(trimmed) == trimmed, "trimming twice changes nothing");
}

// Days since 1970-01-01 to year, month, day: the proleptic Gregorian calendar in plain integer arithmetic.
struct TCivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};
TCivilDate CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::u16string Padded(std::int64_t value, std::size_t width) {
    std::u16string digits;
    for (const char c : std::to_string(value)) {
        digits += static_cast<char16_t>(c);
    }
    return std::u16string(digits.size() < width ? width - digits.size() : 0, u'0') + digits;
}

void CheckDate(std::int32_t seconds, const TDateLocale& locale) {
    const std::int64_t total = seconds;
    const std::int64_t days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    const std::int64_t secondOfDay = total - days * 86400;
    const TCivilDate date = CivilFromDays(days);
    const std::int64_t hour = secondOfDay / 3600;
    // 1970-01-01 was a Thursday (index 4, Sunday first).
    const auto weekday = static_cast<std::size_t>(((days % 7) + 7 + 4) % 7);

    std::u16string expected = locale.weekdayNames[weekday] + u", " + locale.monthNames[date.month - 1] + u" " +
                              Padded(date.day, 1) + u", " + Padded(date.year, 4) + u", at " +
                              Padded(hour % 12 == 0 ? 12 : hour % 12, 2) + locale.timeSeparator +
                              Padded(secondOfDay % 3600 / 60, 2) + (hour < 12 ? u" AM" : u" PM");
    Require(FormatInstallDate(seconds, locale) == expected, "installation date text");
}

void CheckMemory(bool ok, std::uint64_t bytes) {
    const std::u16string expected = (ok ? Padded(static_cast<std::int64_t>(bytes / 1000000000), 1) : u"") + u"GB";
    Require(FormatMemorySize(ok, bytes) == expected, "memory size text");
}

void CheckBootType(int mode) {
    static constexpr std::array<std::u16string_view, 3> kNames = {u"Normal Boot", u"Safe Mode",
                                                                  u"Safe Mode w/ Networking"};
    const std::u16string name = BootTypeName(mode);
    Require(mode >= 0 && mode < 3 ? name == kNames[static_cast<std::size_t>(mode)] : name.empty(), "boot type name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto seconds = input.ConsumeIntegral<std::int32_t>();
    const auto bytes = input.ConsumeIntegral<std::uint64_t>();
    const bool ok = input.ConsumeBool();
    const auto mode = input.ConsumeIntegral<int>();

    // Locale names of any length and content; the separator any unit.
    TDateLocale locale = EnglishDateLocale();
    locale.timeSeparator = input.ConsumeIntegral<char16_t>();
    if (input.ConsumeBool()) {
        for (std::u16string& name : locale.weekdayNames) {
            const std::string raw = input.ConsumeRandomLengthString(16);
            name = Utf16From(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
        }
    }

    const std::vector<std::uint8_t> rest = input.ConsumeRemainingBytes<std::uint8_t>();
    CheckTrim(Utf16From(rest.data(), rest.size()));
    CheckDate(seconds, locale);
    CheckMemory(ok, bytes);
    CheckBootType(mode);
    return 0;
}
