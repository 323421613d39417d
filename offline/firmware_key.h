#pragma once

#include <string>

#include "msdm_table.h"

// Where Linux shows the firmware's MSDM table.
inline constexpr char kMsdmTablePath[] = "/sys/firmware/acpi/tables/MSDM";

// The key from the table file at `path` (readable by root only on Linux).
TFirmwareKey ReadFirmwareProductKey(const std::string& path);
