#pragma once

#include <string>

#include "msdm_table.h"

// Where Linux shows the firmware's MSDM table (readable by root only).
inline constexpr char kMsdmTablePath[] = "/sys/firmware/acpi/tables/MSDM";

// The key from the table file at `path`: this PC's table, or one dumped from another machine. Reads no more
// than a table can hold, and only from a regular file. Raises EFirmwareKeyError saying why there is none.
std::string ReadFirmwareProductKey(const std::string& path);
