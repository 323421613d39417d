/*
 * Tests ReadFirmwareKey by handing it FakeGetSystemFirmwareTable, which answers from whatever
 * TFakeFirmware gFirmware points at and records each call. The case table pairs a firmware state
 * with the prefix of the text FirmwareKeyOutcome makes and with the number of calls expected. Each
 * case runs on a copy of its firmware and checks that the size query comes first and that no call
 * names another table or asks for more than kMsdmTableLimit. Separate tests pin the two id
 * constants, the missing function and the real system call.
 */
#include "firmware_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "msdm_table_fixture.h"

namespace {

// GetSystemFirmwareTable as firmware with `table` answers it (an empty table: none, and 0 with `noTableError`),
// or failing with `error` from the call numbered `errorFromCall` on. Records every call.
struct TFakeFirmware {
    std::vector<std::uint8_t> table;
    DWORD error = ERROR_SUCCESS;
    // Counted from 1 and compared after the call is recorded, so 2 lets the size query succeed and
    // fails only the read.
    std::size_t errorFromCall = 1;
    DWORD noTableError = ERROR_NOT_FOUND;
    // A table that grows between the size query and the read.
    std::size_t grownTo = 0;
    struct TCall {
        DWORD provider;
        DWORD tableId;
        DWORD size;
    };
    std::vector<TCall> calls;
};

// Must point at a live TFakeFirmware before the fake is called; the fake dereferences it
// unchecked.
TFakeFirmware* gFirmware = nullptr;

UINT WINAPI FakeGetSystemFirmwareTable(DWORD provider, DWORD tableId, PVOID buffer, DWORD size) {
    TFakeFirmware& firmware = *gFirmware;
    firmware.calls.push_back({provider, tableId, size});
    char signature[4];
    // The id is compared as its bytes lie in memory, which is how ReadFirmwareKey's constant must
    // spell "MSDM".
    std::memcpy(signature, &tableId, 4);
    const bool fails = firmware.error != ERROR_SUCCESS && firmware.calls.size() >= firmware.errorFromCall;
    if (fails || provider != kAcpiProvider || std::memcmp(signature, "MSDM", 4) != 0 || firmware.table.empty()) {
        SetLastError(fails ? firmware.error : firmware.noTableError);
        return 0;
    }
    // From the second call on, grownTo replaces the real length: with grownTo 4000, the read call
    // gets 4000 back and no bytes, since its buffer is smaller.
    const std::size_t length = firmware.calls.size() > 1 && firmware.grownTo ? firmware.grownTo : firmware.table.size();
    if (buffer != nullptr && size >= length) {
        // Copies at most the real table, so a grownTo smaller than the table never reads past it.
        std::memcpy(buffer, firmware.table.data(), std::min(length, firmware.table.size()));
    }
    return static_cast<UINT>(length);
}

TEST(FirmwareTableTest, TheIdsAreTheDocumentedNumbers) {
    // 'ACPI' as the documentation's C multi-character constant; the table id lies in memory as "MSDM".
    EXPECT_EQ(kAcpiProvider, 0x41435049u);
    EXPECT_EQ(kMsdmTableId, 0x4D44534Du);
    char bytes[4];
    std::memcpy(bytes, &kMsdmTableId, 4);
    EXPECT_EQ(std::string(bytes, 4), "MSDM");
}

TEST(FirmwareTableTest, TheKeyOrOneReasonWhyNot) {
    struct TCase {
        const char* name;
        TFakeFirmware firmware;
        std::string outcome;  // the key, the fact that there is none, or the start of "error: " and why
        std::size_t calls;
    };
    const std::vector<std::uint8_t> table = MsdmTable(kFirmwareTestKey);
    std::vector<std::uint8_t> large = table;
    // One byte over the limit, so the size answer alone is refused and only one call is made.
    large.resize(kMsdmTableLimit + 1);
    auto firmware = [](std::vector<std::uint8_t> bytes, DWORD error = ERROR_SUCCESS, std::size_t grownTo = 0,
                       std::size_t errorFromCall = 1) {
        TFakeFirmware made;
        made.table = std::move(bytes);
        made.error = error;
        made.grownTo = grownTo;
        made.errorFromCall = errorFromCall;
        return made;
    };
    // These two cover the other zero answers ReadFirmwareKey takes for no table: no error set, and
    // ERROR_INVALID_FUNCTION.
    TFakeFirmware silent = firmware({});
    silent.noTableError = ERROR_SUCCESS;
    TFakeFirmware noAcpi = firmware({});
    noAcpi.noTableError = ERROR_INVALID_FUNCTION;
    const TCase cases[] = {
        {"a table with a key", firmware(table), std::string(kFirmwareTestKey), 2},
        {"no table", firmware({}), "none: the firmware holds no product key (no ACPI MSDM table)", 1},
        {"no table, and no error given", silent, "none: the firmware holds no product key (no ACPI MSDM table)", 1},
        {"no ACPI tables at all", noAcpi, "none: the firmware holds no product key (no ACPI MSDM table)", 1},
        {"a table that cannot be read", firmware(table, ERROR_INVALID_FUNCTION, 0, 2),
         "error: cannot read the MSDM table: ", 2},
        {"a damaged table", firmware(DamagedMsdmTable(kFirmwareTestKey)),
         "error: the MSDM table's checksum is wrong: the table is damaged", 2},
        {"the call fails", firmware(table, ERROR_ACCESS_DENIED), "error: cannot read the MSDM table: ", 1},
        {"a table too large for one", firmware(large),
         "error: the MSDM table is 1025 bytes, more than such a table holds (1024)", 1},
        {"a table that grew between the calls", firmware(table, ERROR_SUCCESS, 4000),
         "error: the MSDM table is 4000 bytes, more than such a table holds (1024)", 2},
        {"a table without a key", firmware(MsdmTable(std::string(29, ' '))),
         "error: the MSDM table's key field is blank or not text", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so each case records its own calls while the case table stays const.
        TFakeFirmware fake = c.firmware;
        gFirmware = &fake;
        const std::string found = FirmwareKeyOutcome([] { return ReadFirmwareKey(FakeGetSystemFirmwareTable); });
        // rfind at position 0 is a prefix test, so error cases need name only the start before the
        // system's message.
        EXPECT_EQ(found.rfind(c.outcome, 0), 0u) << found;
        // An error must carry a reason after its prefix.
        EXPECT_NE(found, "error: ");
        ASSERT_EQ(fake.calls.size(), c.calls);
        EXPECT_EQ(fake.calls[0].size, 0u) << "the size is asked for first";
        for (const auto& call : fake.calls) {
            EXPECT_EQ(call.provider, kAcpiProvider);
            EXPECT_EQ(call.tableId, kMsdmTableId);
            EXPECT_LE(call.size, kMsdmTableLimit);
        }
    }
    // Cleared so no later code reaches a fake that has gone out of scope.
    gFirmware = nullptr;
}

TEST(FirmwareTableTest, BeforeVistaThereIsNoCall) {
    EXPECT_EQ(FirmwareKeyOutcome([] { return ReadFirmwareKey(nullptr); }),
              "error: this Windows cannot read firmware tables (Windows Vista and later can)");
}

// The real call, as the program makes it. Wine keeps no ACPI tables, so there the firmware holds no key; on
// Windows a PC may have the table.
TEST(FirmwareTableTest, TheRealCallGivesAKeyOrAReason) {
    ASSERT_NE(LookUpGetSystemFirmwareTable(), nullptr) << "Windows Vista and later have it";
    const std::string found = FirmwareKeyOutcome([] { return ReadFirmwareKey(); });
    if (found.starts_with("error: ")) {
        // More than the seven characters of "error: ", so a reason follows.
        EXPECT_GT(found.size(), 7u);
    } else if (!found.starts_with("none: ")) {
        // Neither error nor none, so the text is the key itself, which must be 29 characters long.
        EXPECT_EQ(found.size(), 29u) << found;
    }
}

}  // namespace
