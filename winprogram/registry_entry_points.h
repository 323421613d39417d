#pragma once

#include <windows.h>

#include <optional>

#include "win_handles.h"

// The table of the three Win32 registry entry points every read of the running Windows goes through, all from one
// DLL. The reads themselves are uRegistryFunctions.h's.
struct TRegistryEntryPoints {
    decltype(&RegOpenKeyExW) openKey;
    decltype(&RegQueryValueExW) queryValue;
    decltype(&RegCloseKey) closeKey;
};

// The program's own table, defined once per program by the object library it links: advapi32's imports
// (registry_entry_points_imported.cpp: the window and the tests) or a table looked up at run time
// (registry_entry_points_looked_up.cpp: brennow-report).
TRegistryEntryPoints SystemRegistryEntryPoints();

// The three from `module`; nothing unless it exports all of them.
std::optional<TRegistryEntryPoints> RegistryEntryPointsIn(HMODULE module);

// kernelbase.dll's where it exports them (Windows 8 and later, Wine), so that advapi32.dll is never loaded there;
// else advapi32.dll's (Windows 2000 to 7), loaded now. Nothing when neither has them.
std::optional<TRegistryEntryPoints> LookUpRegistryEntryPoints();

namespace handle_detail {
inline void FreeKey(HKEY key) {
    SystemRegistryEntryPoints().closeKey(key);
}
}  // namespace handle_detail

// An open registry key, closed through the program's table. Never a predefined root such as HKEY_LOCAL_MACHINE.
using TRegKey = TUniqueHandle<HKEY, handle_detail::FreeKey>;
