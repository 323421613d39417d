#pragma once

#include <windows.h>

#include <optional>

// The three registry functions every read of the running Windows goes through, all from one DLL.
struct TRegistryFunctions {
    decltype(&RegOpenKeyExW) openKey;
    decltype(&RegQueryValueExW) queryValue;
    decltype(&RegCloseKey) closeKey;
};

// The program's own set, defined once per program: advapi32's imports (registry_functions_imported.cpp, the window
// and the tests) or a set looked up at run time (brennow-report, report/registry_functions_looked_up.cpp).
TRegistryFunctions SystemRegistryFunctions();

// The three from `module`; nothing unless it exports all of them.
std::optional<TRegistryFunctions> RegistryFunctionsIn(HMODULE module);

// kernelbase.dll's where it exports them (Windows 8 and later, Wine), so that advapi32.dll is never loaded there;
// else advapi32.dll's (Windows 2000 to 7), loaded now. Nothing when neither has them.
std::optional<TRegistryFunctions> LookUpRegistryFunctions();
