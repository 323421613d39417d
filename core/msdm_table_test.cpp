#include "msdm_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "msdm_table_fixture.h"

namespace {

constexpr std::string_view kKey = kFirmwareTestKey;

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

}  // namespace
