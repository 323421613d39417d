/*
 * Supplies the shared table of registry value cases, with helpers that build their bytes and
 * expected outcomes. Outcomes are plain strings, so a test compares a returned text, a number or a
 * raised message with one equality. The table is built on the first call and returned by reference
 * afterwards.
 */
#include "registry_value_cases.h"

#include <climits>

#include "registry_value.h"
#include "utf8_text.h"

using namespace std::string_view_literals;

std::string TextOutcome(std::u16string_view text) {
    return "text \"" + Utf8FromUtf16(text) + "\"";
}

std::string NumberOutcome(std::int32_t number) {
    return "number " + std::to_string(number);
}

std::string ErrorOutcome(std::u16string_view message) {
    return "error \"" + Utf8FromUtf16(message) + "\"";
}

// Each unit goes out low byte first, so u"A" gives 0x41, 0x00.
std::vector<std::uint8_t> Utf16Bytes(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// Little-endian, as a REG_DWORD is stored: 0x12345678 gives 78 56 34 12.
std::vector<std::uint8_t> DwordBytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

const std::vector<TRegistryValueCase>& RegistryValueCases() {
    // An immediately invoked lambda fills the function-local static. The language guarantees that
    // this first initialisation runs once, even under concurrent calls.
    static const std::vector<TRegistryValueCase> cases = [] {
        // Both messages name 'Value', the name under which every case is stored.
        const std::string invalid = ErrorOutcome(u"Invalid data type for 'Value'");
        const std::string failed = ErrorOutcome(u"Failed to get data for 'Value'");
        const auto text = TextOutcome;
        const auto number = NumberOutcome;
        // 32768 units make 65536 bytes, the 64 KiB the labels mention.
        const std::u16string longText(32768, u'x');
        // The string column expects empty data of any type to read as empty text. REG_SZ and
        // REG_EXPAND_SZ read up to the first NUL or the end, dropping an odd last byte. Any other
        // type with data is an invalid type. The integer column expects a read of more than four
        // bytes to fail, whatever the type. Up to four bytes of REG_DWORD are zero-padded
        // little-endian and taken as signed, so 0xFFFFFFFF gives -1 and 0x80000000 gives
        // INT32_MIN. Up to four bytes of any other type is an invalid type.
        return std::vector<TRegistryValueCase>{
            {"REG_SZ empty", kRegSz, {}, text(u""), invalid},
            {"REG_SZ 1 byte", kRegSz, {0x41}, text(u""), invalid},
            {"REG_SZ 3 bytes: odd byte dropped", kRegSz, {0x41, 0x00, 0x42}, text(u"A"), invalid},
            {"REG_SZ 4 bytes", kRegSz, Utf16Bytes(u"A\0"sv), text(u"A"), invalid},
            {"REG_SZ 8 bytes", kRegSz, Utf16Bytes(u"abc\0"sv), text(u"abc"), failed},
            {"REG_SZ two characters", kRegSz, Utf16Bytes(u"ab\0"sv), text(u"ab"), failed},
            {"REG_SZ without NUL", kRegSz, Utf16Bytes(u"abcd"sv), text(u"abcd"), failed},
            {"REG_SZ cut at embedded NUL", kRegSz, Utf16Bytes(u"ab\0cd\0"sv), text(u"ab"), failed},
            {"REG_SZ blanks kept", kRegSz, Utf16Bytes(u" a \t\0"sv), text(u" a \t"), failed},
            {"REG_SZ beyond ASCII", kRegSz, Utf16Bytes(u"Gr\u00fc\u00dfe \u20ac\0"sv), text(u"Gr\u00fc\u00dfe \u20ac"),
             failed},
            {"REG_SZ 64 KiB without NUL (a big-data cell in a hive)", kRegSz, Utf16Bytes(longText), text(longText),
             failed},
            {"REG_EXPAND_SZ unexpanded", kRegExpandSz, Utf16Bytes(u"%SystemRoot%\\x\0"sv), text(u"%SystemRoot%\\x"),
             failed},
            {"REG_EXPAND_SZ empty", kRegExpandSz, {}, text(u""), invalid},
            {"REG_EXPAND_SZ 4 bytes", kRegExpandSz, Utf16Bytes(u"%\0"sv), text(u"%"), invalid},
            {"REG_MULTI_SZ", kRegMultiSz, Utf16Bytes(u"a\0b\0\0"sv), invalid, failed},
            {"REG_MULTI_SZ empty", kRegMultiSz, {}, text(u""), invalid},
            {"REG_MULTI_SZ 4 bytes", kRegMultiSz, Utf16Bytes(u"a\0"sv), invalid, invalid},
            {"REG_BINARY empty", kRegBinary, {}, text(u""), invalid},
            {"REG_BINARY 1 byte", kRegBinary, {0x41}, invalid, invalid},
            {"REG_BINARY 3 bytes", kRegBinary, {0x41, 0x00, 0x42}, invalid, invalid},
            {"REG_BINARY 4 bytes", kRegBinary, DwordBytes(7), invalid, invalid},
            {"REG_BINARY 8 bytes", kRegBinary, Utf16Bytes(u"abcd"sv), invalid, failed},
            {"REG_BINARY 64 KiB", kRegBinary, Utf16Bytes(longText), invalid, failed},
            {"REG_DWORD", kRegDword, DwordBytes(0x12345678), invalid, number(0x12345678)},
            {"REG_DWORD all bits set", kRegDword, DwordBytes(0xFFFFFFFF), invalid, number(-1)},
            {"REG_DWORD top bit only", kRegDword, DwordBytes(0x80000000), invalid, number(INT32_MIN)},
            {"REG_DWORD empty", kRegDword, {}, text(u""), number(0)},
            {"REG_DWORD 1 byte: the rest zero", kRegDword, {0xFF}, invalid, number(0xFF)},
            {"REG_DWORD 3 bytes: the rest zero", kRegDword, {0x01, 0x02, 0x83}, invalid, number(0x830201)},
            {"REG_DWORD 8 bytes", kRegDword, Utf16Bytes(u"abcd"sv), invalid, failed},
            {"REG_DWORD_BIG_ENDIAN", kRegDwordBigEndian, DwordBytes(0x01000000), invalid, invalid},
            {"REG_DWORD_BIG_ENDIAN empty", kRegDwordBigEndian, {}, text(u""), invalid},
            {"REG_QWORD", kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}, invalid, failed},
            {"REG_QWORD 4 bytes", kRegQword, DwordBytes(1), invalid, invalid},
            {"REG_QWORD empty", kRegQword, {}, text(u""), invalid},
            {"REG_NONE empty", kRegNone, {}, text(u""), invalid},
            {"REG_NONE 1 byte", kRegNone, {0x41}, invalid, invalid},
            {"REG_NONE 4 bytes", kRegNone, DwordBytes(1), invalid, invalid},
            {"REG_NONE 8 bytes", kRegNone, Utf16Bytes(u"abcd"sv), invalid, failed},
            // Type numbers no header names are of no known type too.
            {"type 0x701, 4 bytes", 0x701, DwordBytes(7), invalid, invalid},
            {"type 0xffffffff, 8 bytes", 0xffffffff, Utf16Bytes(u"abcd"sv), invalid, failed},
        };
    }();
    return cases;
}
