#include "registry_functions.h"

#include "optional_function.h"

std::optional<TRegistryFunctions> RegistryFunctionsIn(HMODULE module) {
    const TRegistryFunctions functions{
        OptionalFunction<decltype(&RegOpenKeyExW)>(module, "RegOpenKeyExW"),
        OptionalFunction<decltype(&RegQueryValueExW)>(module, "RegQueryValueExW"),
        OptionalFunction<decltype(&RegCloseKey)>(module, "RegCloseKey"),
    };
    if (functions.openKey == nullptr || functions.queryValue == nullptr || functions.closeKey == nullptr) {
        return std::nullopt;
    }
    return functions;
}

std::optional<TRegistryFunctions> LookUpRegistryFunctions() {
    // Every process of those systems has kernelbase loaded already: asked, never loaded.
    if (const auto functions = RegistryFunctionsIn(GetModuleHandleW(L"kernelbase.dll"))) {
        return functions;
    }
    // Kept for the life of the process, as an import would be.
    return RegistryFunctionsIn(LoadLibraryW(L"advapi32.dll"));
}
