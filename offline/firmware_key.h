#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The OEM product key that firmware keeps in the ACPI "MSDM" table: 29 ASCII characters at byte 56.
inline constexpr char kMsdmTablePath[] = "/sys/firmware/acpi/tables/MSDM";

struct TFirmwareKey {
    std::optional<std::string> key;
    std::string problem;  // why there is no key, when there is none
};

// The key held by a whole table's bytes; checks the signature and the table's own length.
TFirmwareKey ProductKeyFromMsdm(std::span<const std::uint8_t> table);

// The key from the table file at `path` (readable by root only on Linux).
TFirmwareKey ReadFirmwareProductKey(const std::string& path);
