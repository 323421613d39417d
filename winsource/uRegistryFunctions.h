#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry_entry_points.h"

// The access masks a key is opened with, in the order they are tried: read-only, each narrower than the
// one before, so that a key whose rights allow less than KEY_READ can still be queried.
inline constexpr REGSAM kReadAccessMasks[] = {
    KEY_READ,
    STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
    KEY_QUERY_VALUE,
};

// The two registry calls the reads make. The program uses its own (registry_entry_points.h); tests put in wrappers that
// watch the arguments or change a value between two calls, and then make the real call.
struct TRegistryCalls {
    decltype(&RegOpenKeyExW) openKey = SystemRegistryEntryPoints().openKey;
    decltype(&RegQueryValueExW) queryValue = SystemRegistryEntryPoints().queryValue;
};

// Opens `keyPath` under `root` with the first mask above that succeeds, each with `view` added: 0 for the
// process's default registry view, or KEY_WOW64_32KEY / KEY_WOW64_64KEY. One leading backslash is
// dropped. An empty key when no mask opens it: an absent key is not an error.
TRegKey OpenKeyReadOnly(HKEY root, std::u16string_view keyPath, REGSAM view = 0, const TRegistryCalls& calls = {});

// A REG_SZ or REG_EXPAND_SZ value (unexpanded) up to its first NUL. Empty when the key or value is absent
// or the value holds no data, whatever its type. Raises ERegistryException for any other type or when
// the data cannot be fetched. Default registry view.
std::u16string ReadRegString(HKEY root, std::u16string_view keyPath, std::u16string_view valueName);

// The size of the value's data when it is stored under a key that opens (0: stored without data); nothing when it
// is not. Default registry view.
std::optional<std::size_t> RegValueSize(HKEY root, std::u16string_view keyPath, std::u16string_view valueName);

// A REG_DWORD value taken as signed; 0 when the key or value is absent. Raises ERegistryException when
// the data does not fit 4 bytes (checked first) or its type is not REG_DWORD. Default registry view.
std::int32_t ReadRegInteger(HKEY root, std::u16string_view keyPath, std::u16string_view valueName);

// The bytes of a REG_BINARY value in the given view, as many as it held when first measured; empty when the
// key or value is absent, not binary or empty. Raises ERegistryException only when the value changes while it
// is being read: grown, removed, or no longer binary.
std::vector<std::uint8_t> ReadRegBinary(HKEY root, std::u16string_view keyPath, std::u16string_view valueName,
                                        REGSAM view, const TRegistryCalls& calls = {});
