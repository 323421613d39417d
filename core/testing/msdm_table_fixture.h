#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msdm_table.h"

// Test support: an MSDM table as firmware lays it out (the 36-byte ACPI header with its signature, length and
// checksum, the five 32-bit fields of the licensing data, then the key), for every reader of the firmware's key.
// The checksum is right for the bytes the length covers, as far as there are any.
std::vector<std::uint8_t> MsdmTable(std::string_view key, std::uint32_t length = 85,
                                    std::string_view signature = "MSDM");

// A table as MsdmTable makes it, then one character of its key changed: a damaged table whose key looks like one.
std::vector<std::uint8_t> DamagedMsdmTable(std::string_view key);

inline constexpr std::string_view kFirmwareTestKey = "HJ4PQ-NRT6X-WY3VC-8GMDB-2KF97";

// What a read of the firmware's key gave, as one comparable text: the key, "none: " and the fact that the firmware
// holds none, or "error: " and why it was not read.
template <typename TRead>
std::string FirmwareKeyOutcome(TRead read) {
    try {
        return read();
    } catch (const EFirmwareHoldsNoKey& none) {
        return std::string("none: ") + none.what();
    } catch (const EFirmwareKeyError& error) {
        return std::string("error: ") + error.what();
    }
}
