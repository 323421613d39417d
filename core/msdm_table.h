#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "brennow_error.h"

// The OEM product key that firmware keeps in the ACPI "MSDM" table: 29 ASCII characters at byte 56. Read from a
// file on Linux and through GetSystemFirmwareTable on Windows; the bytes are read the same way on both.

// An MSDM table is 85 bytes as firmware lays it out; more than this is refused before it is read.
inline constexpr std::size_t kMsdmTableLimit = 1024;

// Why the firmware's key was not read; what() says it in one line.
class EFirmwareKeyError : public EBrennowError {
  public:
    using EBrennowError::EBrennowError;
};

// The key held by a whole table's bytes; checks the signature and the table's own length. Raises
// EFirmwareKeyError when the table holds none.
std::string ProductKeyFromMsdm(std::span<const std::uint8_t> table);
