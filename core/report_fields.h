#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report.h"

// The report's facts by name, in machine form, for scripts and spreadsheets: stable camelCase names, texts as
// read, numbers as numbers, the installation date in UTC whatever the reader's locale. JSON writes them as one
// object ("fields"), CSV as one column each, in this order.

struct TNamedField {
    std::string_view name;
    std::optional<std::string> value;  // UTF-8 text, a number's decimal digits, or nothing for a null
    bool number = false;
};

// Every field of `report` ("firmwareProductKey" null when the firmware's key was not asked for).
std::vector<TNamedField> NamedFields(const TReport& report);

// When the report was collected, in ISO 8601 UTC; nothing when the tool did not say.
std::optional<std::string> CollectedAtField(const TReport& report);

// "1970-01-01T00:00:00Z" for 0: seconds since 1970 in ISO 8601, UTC.
std::string Iso8601Utc(std::int64_t seconds);

// The boot mode as a word: "normal", "safe", "safe-network"; nothing for any other number.
std::optional<std::string> BootModeWord(int mode);
