#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "registry_error.h"

// Registry data type numbers, as the registry stores them (winnt.h's REG_* values).
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegDwordBigEndian = 5;
inline constexpr std::uint32_t kRegLink = 6;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// The messages of ERegistryException; %s stands for the value name.
inline constexpr std::u16string_view kInvalidDataTypeText = u"Invalid data type for '%s'";
inline constexpr std::u16string_view kFailedToGetDataText = u"Failed to get data for '%s'";

// The error `pattern` names, with `valueName` in place of %s.
ERegistryException RegistryError(std::u16string_view pattern, std::u16string_view valueName);

// Only these four are known types; every other stored type counts as of no known type.
bool IsKnownRegistryType(std::uint32_t type);

// A value as a reader found it: its stored type and the bytes it fetched, or `fetched` false when the
// data could not be fetched at all. Every reader hands what it found to the rules below, so that all of
// them turn the same stored value into the same text, number or error.
struct TStoredValue {
    std::uint32_t type = kRegNone;
    std::span<const std::uint8_t> data;
    bool fetched = true;
};

// A string read, once the value's size was found above 0 (a value of size 0 reads as the empty text whatever
// its type, before anything is fetched): data that could not be fetched raises "Failed to get data"; a type
// other than REG_SZ or REG_EXPAND_SZ raises "Invalid data type"; otherwise the text up to its first NUL
// (whole UTF-16 units only: an odd last byte is no character), unexpanded.
std::u16string RegistryStringFrom(std::u16string_view valueName, const TStoredValue& value);

// The 4 bytes an integer read fetches into.
inline constexpr std::size_t kRegistryIntegerSize = 4;

// An integer read: data that was not fetched or does not fit 4 bytes raises "Failed to get data" (before any
// look at the type); a type other than REG_DWORD raises "Invalid data type"; otherwise the little-endian
// value taken as signed, with bytes a short value does not store counting as zero.
std::int32_t RegistryIntegerFrom(std::u16string_view valueName, const TStoredValue& value);

// The binary read, after a buffer of `capacity` bytes was made for a REG_BINARY value: looked at again, the
// value must still be binary or of no known type and fit the buffer, else "Invalid data type".
void CheckBinaryStillFits(std::u16string_view valueName, std::uint32_t type, std::size_t size, std::size_t capacity);

// The binary read's fetch: data that could not be fetched raises "Failed to get data", and a type other than
// REG_BINARY in what the fetch returned raises "Invalid data type". Returns the data.
std::span<const std::uint8_t> RegistryBinaryFrom(std::u16string_view valueName, const TStoredValue& value);
