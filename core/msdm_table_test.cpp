#include "msdm_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msdm_table_fixture.h"

namespace {

constexpr std::string_view kKey = kFirmwareTestKey;

TEST(FirmwareKeyTest, KeyAtByte56WhenSignatureLengthAndChecksumHold) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> table;
        std::string outcome;
    };
    std::vector<std::uint8_t> padded = MsdmTable(kKey, 90);
    padded.resize(90, 0);
    // Bytes past the table's own length are no part of its checksum.
    std::vector<std::uint8_t> followed = MsdmTable(kKey);
    followed.resize(90, 0xff);
    const Case cases[] = {
        {"a table as firmware gives it", MsdmTable(kKey), std::string(kKey)},
        {"a longer table", padded, std::string(kKey)},
        {"bytes after the table", followed, std::string(kKey)},
        {"a key byte changed", DamagedMsdmTable(kKey),
         "error: the MSDM table's checksum is wrong: the table is damaged"},
        {"another table", MsdmTable(kKey, 85, "SLIC"), "error: not an MSDM table"},
        {"too short for a header", {'M', 'S', 'D', 'M'}, "error: not an MSDM table"},
        {"length says less than a key needs", MsdmTable(kKey, 84),
         "error: the table's length (84 bytes, 85 read) leaves no room for a key"},
        {"length says more than there is", MsdmTable(kKey, 200),
         "error: the table's length (200 bytes, 85 read) leaves no room for a key"},
        {"cut short", MsdmTable(kKey.substr(0, 20)),
         "error: the table's length (85 bytes, 76 read) leaves no room for a key"},
        {"a key field of zeros", MsdmTable(std::string(29, '\0')),
         "error: the MSDM table's key field is blank or not text"},
        {"a key field of spaces", MsdmTable(std::string(29, ' ')),
         "error: the MSDM table's key field is blank or not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirmwareKeyOutcome([&] { return ProductKeyFromMsdm(c.table); }), c.outcome);
    }
}

}  // namespace
