/*
 * Tests ReadFirmwareProductKey through FirmwareKeyOutcome, comparing one string per case: the key
 * itself, or "error: " or "none: " and the reason. The first test covers what a table's origin
 * changes: only an absent firmware table means "no key". The second covers the size limit and
 * refusing anything but a regular file.
 */
#include "firmware_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "hive_fixture.h"
#include "msdm_table_fixture.h"

namespace {

constexpr std::string_view kKey = kFirmwareTestKey;

TEST(FirmwareKeyTest, ReadsTheTableFileOrSaysItIsAbsent) {
    const TTempFolder folder;
    WriteFileBytes(folder / "MSDM", MsdmTable(kKey));
    WriteFileBytes(folder / "damaged", DamagedMsdmTable(kKey));
    struct Case {
        std::string path;
        TMsdmTableOrigin origin;
        std::string outcome;
    };
    // Only the firmware's own table, when absent, means the firmware keeps no key; a file the user named that is
    // not there is a mistake, wherever it points.
    const Case cases[] = {
        {folder / "MSDM", TMsdmTableOrigin::NamedFile, std::string(kKey)},
        {folder / "MSDM", TMsdmTableOrigin::Firmware, std::string(kKey)},
        {folder / "absent", TMsdmTableOrigin::NamedFile, "error: no such file"},
        {folder / "absent", TMsdmTableOrigin::Firmware, "none: the firmware holds no product key (no ACPI MSDM table)"},
        {folder / "absent/MSDM", TMsdmTableOrigin::Firmware,
         "none: the firmware holds no product key (no ACPI MSDM table)"},
        {folder / "damaged", TMsdmTableOrigin::Firmware,
         "error: the MSDM table's checksum is wrong: the table is damaged"},
        {folder / "damaged", TMsdmTableOrigin::NamedFile,
         "error: the MSDM table's checksum is wrong: the table is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The trace names the path, so a failing case shows which file and origin went wrong.
        EXPECT_EQ(FirmwareKeyOutcome([&] { return ReadFirmwareProductKey(c.path, c.origin); }), c.outcome);
    }
    // This machine's own table, when it has none.
    struct stat status {};
    // This runs only on a machine that shows no MSDM table, so the outcome does not depend on root
    // or on the firmware having a key.
    if (stat(kMsdmTablePath, &status) != 0) {
        EXPECT_EQ(FirmwareKeyOutcome([] { return ReadFirmwareProductKey(kMsdmTablePath, TMsdmTableOrigin::Firmware); }),
                  "none: the firmware holds no product key (no ACPI MSDM table)");
        // The same absent path, named by the user, is an error rather than "none".
        EXPECT_EQ(
            FirmwareKeyOutcome([] { return ReadFirmwareProductKey(kMsdmTablePath, TMsdmTableOrigin::NamedFile); }),
            "error: no such file");
    }
}

TEST(FirmwareKeyTest, ReadsNoMoreThanATableCanHoldAndOnlyFromAFile) {
    const TTempFolder folder;
    // A key-bearing table followed by a great deal more: nothing past the limit is read or believed.
    std::vector<std::uint8_t> oversized = MsdmTable(kKey);
    // 64 MiB of padding after a valid table. The reader stops after kMsdmTableLimit + 1 bytes, so
    // the case fails on size and the table is never parsed.
    oversized.resize(64 * 1024 * 1024, 'A');
    WriteFileBytes(folder / "huge", oversized);
    std::vector<std::uint8_t> justFits = MsdmTable(kKey);
    // Exactly the limit must still be accepted; that limit's 1024 appears in the huge case's
    // message.
    justFits.resize(kMsdmTableLimit);
    WriteFileBytes(folder / "fits", justFits);
    // A FIFO with no writer would block a plain open; the O_NONBLOCK open returns at once, and the
    // file is then refused as not regular.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);

    struct Case {
        std::string path;
        std::string outcome;
    };
    // A directory and /dev/zero, an endless character device, both fail the regular-file check
    // before any byte is read.
    const Case cases[] = {
        {folder / "huge", "error: larger than 1024 bytes: not an MSDM table"},
        {folder / "fits", std::string(kKey)},
        {folder / "fifo", "error: not a table file"},
        {folder.Path(), "error: not a table file"},
        {"/dev/zero", "error: not a table file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FirmwareKeyOutcome([&] { return ReadFirmwareProductKey(c.path, TMsdmTableOrigin::NamedFile); }),
                  c.outcome);
    }
}

}  // namespace
