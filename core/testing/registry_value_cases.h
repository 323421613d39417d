#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Test support: one table of stored values (every type, at the sizes that matter) and what the string and the
// integer read of each must give. Every registry reader's tests run it, so that the Windows registry and a hive
// file turn the same stored value into the same text, number or error.

// A read's outcome as one comparable text: what it returned, or the message it raised.
std::string TextOutcome(std::u16string_view text);
std::string NumberOutcome(std::int32_t number);
std::string ErrorOutcome(std::u16string_view message);

// The bytes of UTF-16 units as the registry stores them; a terminator only where `text` has one.
std::vector<std::uint8_t> Utf16Bytes(std::u16string_view text);
std::vector<std::uint8_t> DwordBytes(std::uint32_t value);

struct TRegistryValueCase {
    const char* label;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    std::string asString;
    std::string asInteger;
};

// Stored under the value name "Value".
const std::vector<TRegistryValueCase>& RegistryValueCases();
