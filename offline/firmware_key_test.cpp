#include "firmware_key.h"

#include <gtest/gtest.h>

#include <string>

#include "hive_fixture.h"
#include "msdm_table_fixture.h"

namespace {

constexpr std::string_view kKey = kFirmwareTestKey;

TEST(FirmwareKeyTest, ReadsTheTableFileOrSaysItIsAbsent) {
    const TTempFolder folder;
    WriteFileBytes(folder / "MSDM", MsdmTable(kKey));
    EXPECT_EQ(ReadFirmwareProductKey(folder / "MSDM").key, std::string(kKey));
    const TFirmwareKey absent = ReadFirmwareProductKey(folder / "absent");
    EXPECT_EQ(absent.key, std::nullopt);
    EXPECT_EQ(absent.problem, "no MSDM table (this firmware keeps no product key)");
}

}  // namespace
