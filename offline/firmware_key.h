#pragma once

#include <string>

#include "msdm_table.h"

// Where Linux shows the firmware's MSDM table (readable by root only).
inline constexpr char kMsdmTablePath[] = "/sys/firmware/acpi/tables/MSDM";

// Where a table file comes from: where Linux shows this PC's firmware tables (absent when the firmware has no
// MSDM table), or a file the user named (absent: a mistake).
enum class TMsdmTableOrigin { Firmware, NamedFile };

// The key from the table file at `path`: this PC's table, or one dumped from another machine. Reads no more
// than a table can hold, and only from a regular file. Raises EFirmwareHoldsNoKey when `path` does not exist and
// is the firmware's, EFirmwareKeyError saying why for every other table without a key.
std::string ReadFirmwareProductKey(const std::string& path, TMsdmTableOrigin origin);
