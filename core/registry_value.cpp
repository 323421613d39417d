/*
 * Turns what a registry reader fetched (a TStoredValue) into text, a signed 32-bit integer or a
 * byte span, or raises ERegistryException with the value's name put into one of two messages.
 * Every reader checks `fetched` before the type, so data that could not be fetched reports "Failed
 * to get data" whatever its type.
 */
#include "registry_value.h"

#include <cstddef>

ERegistryException RegistryError(std::u16string_view pattern, std::u16string_view valueName) {
    std::u16string message(pattern);
    // Only the first "%s" is replaced; each of the two message patterns holds one.
    message.replace(message.find(u"%s"), 2, valueName);
    return ERegistryException(std::move(message));
}

bool IsKnownRegistryType(std::uint32_t type) {
    return type == kRegSz || type == kRegExpandSz || type == kRegBinary || type == kRegDword;
}

std::u16string RegistryStringFrom(std::u16string_view valueName, const TStoredValue& value) {
    std::u16string result;
    if (!value.fetched) {
        throw RegistryError(kFailedToGetDataText, valueName);
    }
    if (value.type != kRegSz && value.type != kRegExpandSz) {
        throw RegistryError(kInvalidDataTypeText, valueName);
    }
    // Little-endian units, assembled byte by byte: the data need not be aligned.
    const std::size_t units = value.data.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        // The low byte comes first: the bytes 0x61, 0x00 give u'a'.
        const auto unit = static_cast<char16_t>(value.data[2 * i] | (value.data[2 * i + 1] << 8));
        if (unit == u'\0') {
            break;
        }
        result += unit;
    }
    return result;
}

std::int32_t RegistryIntegerFrom(std::u16string_view valueName, const TStoredValue& value) {
    // The size is checked before the type, so an 8-byte REG_QWORD raises "Failed to get data", not
    // "Invalid data type".
    if (!value.fetched || value.data.size() > kRegistryIntegerSize) {
        throw RegistryError(kFailedToGetDataText, valueName);
    }
    if (value.type != kRegDword) {
        throw RegistryError(kInvalidDataTypeText, valueName);
    }
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        // With fewer than 4 bytes the high bytes stay zero: {0x34, 0x12} gives 0x1234.
        number |= std::uint32_t{value.data[i]} << (8 * i);
    }
    // The bits are taken as signed: 0xffffffff gives -1.
    return static_cast<std::int32_t>(number);
}

void CheckBinaryStillFits(std::u16string_view valueName, std::uint32_t type, std::size_t size, std::size_t capacity) {
    // A type outside the four known ones passes like binary; REG_SZ, REG_EXPAND_SZ and REG_DWORD
    // raise, and any type raises when the size exceeds the buffer.
    if ((type != kRegBinary && IsKnownRegistryType(type)) || size > capacity) {
        throw RegistryError(kInvalidDataTypeText, valueName);
    }
}

std::span<const std::uint8_t> RegistryBinaryFrom(std::u16string_view valueName, const TStoredValue& value) {
    if (!value.fetched) {
        throw RegistryError(kFailedToGetDataText, valueName);
    }
    if (value.type != kRegBinary) {
        throw RegistryError(kInvalidDataTypeText, valueName);
    }
    return value.data;
}
