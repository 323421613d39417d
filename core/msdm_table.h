#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The OEM product key that firmware keeps in the ACPI "MSDM" table: 29 ASCII characters at byte 56. Read from a
// file on Linux and through GetSystemFirmwareTable on Windows; the bytes are read the same way on both.

// An MSDM table is 85 bytes as firmware lays it out; more than this is refused before it is read.
inline constexpr std::size_t kMsdmTableLimit = 1024;

struct TFirmwareKey {
    std::optional<std::string> key;
    std::string problem;  // why there is no key, when there is none
};

// The key held by a whole table's bytes; checks the signature and the table's own length.
TFirmwareKey ProductKeyFromMsdm(std::span<const std::uint8_t> table);
