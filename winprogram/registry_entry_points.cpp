#include "registry_entry_points.h"

#include "optional_function.h"

std::optional<TRegistryEntryPoints> RegistryEntryPointsIn(HMODULE module) {
    const TRegistryEntryPoints entryPoints{
        OptionalFunction<decltype(&RegOpenKeyExW)>(module, "RegOpenKeyExW"),
        OptionalFunction<decltype(&RegQueryValueExW)>(module, "RegQueryValueExW"),
        OptionalFunction<decltype(&RegCloseKey)>(module, "RegCloseKey"),
    };
    if (entryPoints.openKey == nullptr || entryPoints.queryValue == nullptr || entryPoints.closeKey == nullptr) {
        return std::nullopt;
    }
    return entryPoints;
}

std::optional<TRegistryEntryPoints> LookUpRegistryEntryPoints() {
    // Every process of those systems has kernelbase loaded already: asked, never loaded.
    if (const auto entryPoints = RegistryEntryPointsIn(GetModuleHandleW(L"kernelbase.dll"))) {
        return entryPoints;
    }
    // Kept for the life of the process, as an import would be.
    return RegistryEntryPointsIn(LoadLibraryW(L"advapi32.dll"));
}
