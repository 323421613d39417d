/*
 * Checks each interpretation rule of registry_value.h with tables of stored type, bytes and
 * fetched flag. Raised runs a read and turns an ERegistryException into its message, so every case
 * compares both its result and the message raised, if any. Every value is named "Name", so the
 * expected messages carry that name.
 */
#include "registry_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "registry_value_cases.h"

namespace {

// The message an interpretation raised, or nothing.
template <typename Read>
std::optional<std::u16string> Raised(Read read) {
    // Only ERegistryException is caught; any other exception escapes and fails the test.
    try {
        read();
    } catch (const ERegistryException& error) {
        return error.Message();
    }
    return std::nullopt;
}

const std::u16string kInvalid = u"Invalid data type for 'Name'";
const std::u16string kFailed = u"Failed to get data for 'Name'";

TEST(RegistryStringFromTest, TypesAndBytes) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        bool fetched;
        std::u16string expected;
        std::optional<std::u16string> raised;
    };
    // A fetched empty REG_MULTI_SZ still raises: only the type decides here. "odd last byte
    // dropped" has 3 bytes, so one whole unit, 'a'. A lone surrogate is passed through unchecked.
    const Case cases[] = {
        {"REG_SZ with its NUL", kRegSz, Utf16Bytes(std::u16string_view(u"Windows 7\0", 10)), true, u"Windows 7", {}},
        {"REG_SZ without a NUL", kRegSz, Utf16Bytes(u"abc"), true, u"abc", {}},
        {"cut at an embedded NUL", kRegSz, Utf16Bytes(std::u16string_view(u"ab\0cd", 5)), true, u"ab", {}},
        {"REG_EXPAND_SZ unexpanded", kRegExpandSz, Utf16Bytes(u"%SystemRoot%"), true, u"%SystemRoot%", {}},
        {"odd last byte dropped", kRegSz, {'a', 0, 'b'}, true, u"a", {}},
        {"a single byte", kRegSz, {'a'}, true, u"", {}},
        {"lone surrogate kept", kRegSz, {0x00, 0xd8}, true, u"\xd800", {}},
        {"empty REG_SZ fetched", kRegSz, {}, true, u"", {}},
        {"empty REG_MULTI_SZ fetched", kRegMultiSz, {}, true, u"", kInvalid},
        {"REG_MULTI_SZ", kRegMultiSz, Utf16Bytes(std::u16string_view(u"a\0b\0\0", 5)), true, u"", kInvalid},
        {"REG_DWORD", kRegDword, {1, 0, 0, 0}, true, u"", kInvalid},
        {"REG_BINARY", kRegBinary, {1, 2}, true, u"", kInvalid},
        {"not fetched", kRegSz, {}, false, u"", kFailed},
        {"not fetched, wrong type too", kRegMultiSz, {1, 0}, false, u"", kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is compared only when nothing was raised, so this starting text just has to
        // differ from every expected text.
        std::u16string result = u"sentinel";
        const auto raised = Raised([&] { result = RegistryStringFrom(u"Name", {c.type, c.data, c.fetched}); });
        EXPECT_EQ(raised, c.raised);
        if (!c.raised) {
            EXPECT_EQ(result, c.expected);
        }
    }
}

TEST(RegistryIntegerFromTest, TypesAndSizes) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        bool fetched;
        std::int32_t expected;
        std::optional<std::u16string> raised;
    };
    // The two-character string is larger than 4 bytes and raises "Failed" before its type is
    // looked at, while the one-character string fits and reaches the type check, giving "Invalid".
    const Case cases[] = {
        {"REG_DWORD", kRegDword, {0x9a, 0x2c, 0xe5, 0x4b}, true, 0x4be52c9a, {}},
        {"negative", kRegDword, {0xff, 0xff, 0xff, 0xff}, true, -1, {}},
        {"short REG_DWORD: missing bytes are zero", kRegDword, {0x34, 0x12}, true, 0x1234, {}},
        {"empty REG_DWORD", kRegDword, {}, true, 0, {}},
        {"REG_QWORD: too long, before the type", kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}, true, 0, kFailed},
        {"two-character REG_SZ", kRegSz, Utf16Bytes(std::u16string_view(u"20\0", 3)), true, 0, kFailed},
        {"4 bytes of REG_BINARY", kRegBinary, {1, 0, 0, 0}, true, 0, kInvalid},
        {"REG_DWORD_BIG_ENDIAN", kRegDwordBigEndian, {0, 0, 0, 1}, true, 0, kInvalid},
        {"one-character REG_SZ", kRegSz, Utf16Bytes(u"7"), true, 0, kInvalid},
        {"not fetched", kRegDword, {}, false, 0, kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker value that no case expects, so a read that never assigned would show.
        std::int32_t result = 0x0badf00d;
        const auto raised = Raised([&] { result = RegistryIntegerFrom(u"Name", {c.type, c.data, c.fetched}); });
        EXPECT_EQ(raised, c.raised);
        if (!c.raised) {
            EXPECT_EQ(result, c.expected);
        }
    }
}

TEST(RegistryBinaryTest, StillFitsThenFetchedAsBinary) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::size_t size;
        std::optional<std::u16string> raised;
    };
    // Every look is checked against a 164-byte buffer. REG_QWORD is of no known type and passes;
    // REG_MULTI_SZ, also of no known type, fails here only because 200 exceeds 164.
    const Case looks[] = {
        {"binary, same size", kRegBinary, 164, {}},
        {"binary, shrunk", kRegBinary, 10, {}},
        {"binary, grown", kRegBinary, 165, kInvalid},
        {"now a string", kRegSz, 164, kInvalid},
        {"now a number", kRegDword, 4, kInvalid},
        {"now of no known type", kRegQword, 8, {}},
        {"of no known type and grown", kRegMultiSz, 200, kInvalid},
    };
    for (const Case& c : looks) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raised([&] { CheckBinaryStillFits(u"Name", c.type, c.size, 164); }), c.raised);
    }
    const std::vector<std::uint8_t> data = {1, 2, 3};
    EXPECT_EQ(Raised([&] { RegistryBinaryFrom(u"Name", {kRegBinary, data, false}); }), kFailed);
    EXPECT_EQ(Raised([&] { RegistryBinaryFrom(u"Name", {kRegQword, data, true}); }), kInvalid);
    // Both fetched and type are wrong here; "Failed" shows the fetch is checked first.
    EXPECT_EQ(Raised([&] { RegistryBinaryFrom(u"Name", {kRegSz, data, false}); }), kFailed) << "the fetch first";
    const auto fetched = RegistryBinaryFrom(u"Name", {kRegBinary, data, true});
    EXPECT_EQ(std::vector<std::uint8_t>(fetched.begin(), fetched.end()), data);
}

TEST(RegistryErrorTest, NamesTheValue) {
    EXPECT_EQ(RegistryError(kInvalidDataTypeText, u"InstallDate").Message(), u"Invalid data type for 'InstallDate'");
    EXPECT_EQ(RegistryError(kFailedToGetDataText, u"").Message(), u"Failed to get data for ''");
}

}  // namespace
