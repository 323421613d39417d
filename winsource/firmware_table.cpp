#include "firmware_table.h"

#include <cstdint>
#include <vector>

#include "optional_function.h"
#include "system_error.h"
#include "utf8_text.h"
#include "wide_text.h"
#include "win_handles.h"

namespace {

[[noreturn]] void Fail(std::string problem) {
    throw EFirmwareKeyError(std::move(problem));
}

std::string TooLarge(std::uint64_t size) {
    return "the MSDM table is " + std::to_string(size) + " bytes, more than such a table holds (" +
           std::to_string(kMsdmTableLimit) + ")";
}

}  // namespace

TGetSystemFirmwareTable LookUpGetSystemFirmwareTable() {
    return OptionalKernel32Function<TGetSystemFirmwareTable>("GetSystemFirmwareTable");
}

std::string ReadFirmwareKey(TGetSystemFirmwareTable getTable) {
    if (getTable == nullptr) {
        Fail("this Windows cannot read firmware tables (Windows Vista and later can)");
    }
    // A call with no buffer gives the table's size, or 0 and the reason: ERROR_NOT_FOUND (or none) when the
    // firmware has no such table, ERROR_INVALID_FUNCTION when the system gives no ACPI tables at all (Wine, whose
    // call knows no ACPI provider): either way there is no MSDM table to hold a key.
    SetLastError(ERROR_SUCCESS);
    const UINT size = getTable(kAcpiProvider, kMsdmTableId, nullptr, 0);
    if (size == 0) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_FOUND || error == ERROR_SUCCESS || error == ERROR_INVALID_FUNCTION) {
            throw EFirmwareHoldsNoKey();
        }
        Fail("cannot read the MSDM table: " + SystemErrorText(error));
    }
    if (size > kMsdmTableLimit) {
        Fail(TooLarge(size));
    }
    std::vector<std::uint8_t> table(size);
    const UINT read = getTable(kAcpiProvider, kMsdmTableId, table.data(), size);
    if (read == 0) {
        Fail("cannot read the MSDM table: " + SystemErrorText(GetLastError()));
    }
    // A larger answer means the table did not fit after all: nothing was written.
    if (read > size) {
        Fail(TooLarge(read));
    }
    table.resize(read);
    return ProductKeyFromMsdm(table);
}

std::string ReadFirmwareKeyFile(const std::u16string& path) {
    const std::string name = Utf8FromUtf16(path);
    const TKernelHandle file = FileHandle(
        CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        Fail("cannot open " + name + ": " + SystemErrorText(GetLastError()));
    }
    // A console, a pipe or a device could keep the read waiting for ever.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        Fail(name + ": not a table file");
    }
    // One byte more than the limit tells a table that is too large, whatever the file is.
    std::vector<std::uint8_t> table(kMsdmTableLimit + 1);
    DWORD filled = 0;
    while (filled < table.size()) {
        DWORD read = 0;
        if (!ReadFile(file.get(), table.data() + filled, static_cast<DWORD>(table.size() - filled), &read, nullptr)) {
            Fail("cannot read " + name + ": " + SystemErrorText(GetLastError()));
        }
        if (read == 0) {
            break;
        }
        filled += read;
    }
    if (filled > kMsdmTableLimit) {
        Fail(name + ": more than an MSDM table holds (" + std::to_string(kMsdmTableLimit) + " bytes)");
    }
    table.resize(filled);
    try {
        return ProductKeyFromMsdm(table);
    } catch (const EFirmwareKeyError& problem) {
        Fail(name + ": " + problem.what());
    }
}
