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

// The firmware has no MSDM table, as on virtual machines and PCs sold without an OEM licence: a fact about the PC,
// not a failure to read it. Both tools report it as a warning, not as an error.
class EFirmwareHoldsNoKey : public EFirmwareKeyError {
  public:
    EFirmwareHoldsNoKey() : EFirmwareKeyError("the firmware holds no product key (no ACPI MSDM table)") {}
};

// The key held by a whole table's bytes; checks the signature, the table's own length and its ACPI checksum (every
// byte of that length summed is 0 modulo 256) before the key is taken. Raises EFirmwareKeyError when the table is
// damaged or its key field holds no key.
std::string ProductKeyFromMsdm(std::span<const std::uint8_t> table);
