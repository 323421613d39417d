#pragma once

#include <windows.h>

#include <string>

#include "msdm_table.h"

// The OEM product key in this PC's firmware, from the ACPI MSDM table.

// GetSystemFirmwareTable's shape. Windows Vista and later only: looked up when asked, never imported.
using TGetSystemFirmwareTable = UINT(WINAPI*)(DWORD provider, DWORD tableId, PVOID buffer, DWORD size);

// The provider is the four letters as a big-endian number ('ACPI' in the documentation's C), the table id the
// signature as it lies in memory, which on this little-endian machine reads "MSDM" backwards.
inline constexpr DWORD kAcpiProvider = DWORD{'A'} << 24 | DWORD{'C'} << 16 | DWORD{'P'} << 8 | DWORD{'I'};
inline constexpr DWORD kMsdmTableId = DWORD{'M'} << 24 | DWORD{'D'} << 16 | DWORD{'S'} << 8 | DWORD{'M'};

// kernel32's GetSystemFirmwareTable; null before Windows Vista.
TGetSystemFirmwareTable LookUpGetSystemFirmwareTable();

// The key through `getTable` (null: the system has no such call). Asks for the table's size first and refuses a
// table larger than an MSDM table can be before reading it. Raises EFirmwareHoldsNoKey when the firmware has no
// MSDM table, EFirmwareKeyError saying why when the table cannot be read or holds no key.
std::string ReadFirmwareKey(TGetSystemFirmwareTable getTable = LookUpGetSystemFirmwareTable());

// The key from a table dumped to a file (at most kMsdmTableLimit bytes). Raises EFirmwareKeyError naming the
// file and why there is no key.
std::string ReadFirmwareKeyFile(const std::u16string& path);
