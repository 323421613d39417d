#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The OEM product key that firmware keeps in the ACPI "MSDM" table: 29 ASCII characters at byte 56.

// An MSDM table is 85 bytes as firmware lays it out; no table holding a key is anywhere near this size, so
// readers take no more than this from a table file or a firmware call.
inline constexpr std::size_t kMsdmTableSizeLimit = 1024;

struct TFirmwareKey {
    std::optional<std::string> key;
    std::string problem;  // why there is no key, when there is none
};

// The key held by a whole table's bytes; checks the signature and the table's own length.
TFirmwareKey ProductKeyFromMsdm(std::span<const std::uint8_t> table);
