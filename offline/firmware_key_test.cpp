#include "firmware_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hive_fixture.h"

namespace {

// An MSDM table as firmware lays it out: the 36-byte ACPI header (signature, length), the five 32-bit
// fields of the licensing data, then the key.
std::vector<std::uint8_t> MsdmTable(std::string_view key, std::uint32_t length = 85,
                                    std::string_view signature = "MSDM") {
    std::vector<std::uint8_t> table(56, 0);
    std::copy(signature.begin(), signature.end(), table.begin());
    for (std::size_t i = 0; i < 4; ++i) {
        table[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    table[8] = 3;                                  // revision
    std::copy_n("BRNNOW", 6, table.begin() + 10);  // OEM id
    table[36] = 1;                                 // version
    table[44] = 1;                                 // data type
    table[52] = static_cast<std::uint8_t>(key.size());
    table.resize(56 + key.size());
    std::copy(key.begin(), key.end(), table.begin() + 56);
    return table;
}

constexpr std::string_view kKey = "HJ4PQ-NRT6X-WY3VC-8GMDB-2KF97";

TEST(FirmwareKeyTest, KeyAtByte56WhenSignatureAndLengthHold) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> table;
        std::optional<std::string> key;
        std::string problem;
    };
    std::vector<std::uint8_t> padded = MsdmTable(kKey, 90);
    padded.resize(90, 0);
    const Case cases[] = {
        {"a table as firmware gives it", MsdmTable(kKey), std::string(kKey), ""},
        {"a longer table", padded, std::string(kKey), ""},
        {"another table", MsdmTable(kKey, 85, "SLIC"), std::nullopt, "not an MSDM table"},
        {"too short for a header", {'M', 'S', 'D', 'M'}, std::nullopt, "not an MSDM table"},
        {"length says less than a key needs", MsdmTable(kKey, 84), std::nullopt,
         "the table's length (84 bytes, 85 read) leaves no room for a key"},
        {"length says more than there is", MsdmTable(kKey, 200), std::nullopt,
         "the table's length (200 bytes, 85 read) leaves no room for a key"},
        {"cut short", MsdmTable(kKey.substr(0, 20)), std::nullopt,
         "the table's length (85 bytes, 76 read) leaves no room for a key"},
        {"no key in it", MsdmTable(std::string(29, '\0')), std::nullopt, "the table holds no product key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFirmwareKey found = ProductKeyFromMsdm(c.table);
        EXPECT_EQ(found.key, c.key);
        EXPECT_EQ(found.problem, c.problem);
    }
}

TEST(FirmwareKeyTest, ReadsTheTableFileOrSaysItIsAbsent) {
    const TTempFolder folder;
    WriteFileBytes(folder / "MSDM", MsdmTable(kKey));
    EXPECT_EQ(ReadFirmwareProductKey(folder / "MSDM").key, std::string(kKey));
    const TFirmwareKey absent = ReadFirmwareProductKey(folder / "absent");
    EXPECT_EQ(absent.key, std::nullopt);
    EXPECT_EQ(absent.problem, "no MSDM table (this firmware keeps no product key)");
}

}  // namespace
