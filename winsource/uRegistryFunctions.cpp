#include "uRegistryFunctions.h"

#include <array>
#include <span>

#include "registry_value.h"
#include "wide_text.h"

// The type numbers the platform-free rules use are the registry's own.
static_assert(kRegNone == REG_NONE && kRegSz == REG_SZ && kRegExpandSz == REG_EXPAND_SZ && kRegBinary == REG_BINARY &&
              kRegDword == REG_DWORD && kRegDwordBigEndian == REG_DWORD_BIG_ENDIAN && kRegLink == REG_LINK &&
              kRegMultiSz == REG_MULTI_SZ && kRegQword == REG_QWORD);

namespace {

// Asks for type and size only: whether the value exists.
bool QueryTypeAndSize(HKEY key, const std::u16string& valueName, DWORD& type, DWORD& size,
                      const TRegistryCalls& calls = {}) {
    type = REG_NONE;
    size = 0;
    return calls.queryValue(key, Wide(valueName), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

// Fetches at most `capacity` bytes; on success `type` is the stored type and the result the bytes fetched.
bool Fetch(HKEY key, const std::u16string& valueName, void* buffer, DWORD capacity, DWORD& type, DWORD& fetched,
           const TRegistryCalls& calls = {}) {
    type = REG_NONE;
    fetched = capacity;
    return calls.queryValue(key, Wide(valueName), nullptr, &type, static_cast<BYTE*>(buffer), &fetched) ==
           ERROR_SUCCESS;
}

}  // namespace

TRegKey OpenKeyReadOnly(HKEY root, std::u16string_view keyPath, REGSAM view, const TRegistryCalls& calls) {
    if (keyPath.starts_with(u'\\')) {
        keyPath.remove_prefix(1);
    }
    const std::u16string path(keyPath);
    for (const REGSAM access : kReadAccessMasks) {
        HKEY key = nullptr;
        if (calls.openKey(root, Wide(path), 0, access | view, &key) == ERROR_SUCCESS) {
            return TRegKey(key);
        }
    }
    return {};
}

std::u16string ReadRegString(HKEY root, std::u16string_view keyPath, std::u16string_view valueName) {
    std::u16string result;
    const TRegKey key = OpenKeyReadOnly(root, keyPath);
    const std::u16string name(valueName);
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (!key || !QueryTypeAndSize(key.get(), name, type, size) || size == 0) {
        return result;
    }
    // size / 2 units, then one more: room for an odd last byte and a NUL after data stored without one.
    std::vector<char16_t> buffer(size / 2 + 1, u'\0');
    DWORD fetched = 0;
    const bool ok = Fetch(key.get(), name, buffer.data(), size, type, fetched);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(buffer.data()), ok ? fetched : 0);
    result = RegistryStringFrom(valueName, {type, bytes, ok});
    return result;
}

std::optional<std::size_t> RegValueSize(HKEY root, std::u16string_view keyPath, std::u16string_view valueName) {
    const TRegKey key = OpenKeyReadOnly(root, keyPath);
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (!key || !QueryTypeAndSize(key.get(), std::u16string(valueName), type, size)) {
        return std::nullopt;
    }
    return size;
}

std::int32_t ReadRegInteger(HKEY root, std::u16string_view keyPath, std::u16string_view valueName) {
    std::int32_t result = 0;
    const TRegKey key = OpenKeyReadOnly(root, keyPath);
    const std::u16string name(valueName);
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (!key || !QueryTypeAndSize(key.get(), name, type, size)) {
        return result;
    }
    std::array<std::uint8_t, kRegistryIntegerSize> data{};
    DWORD fetched = 0;
    const bool ok = Fetch(key.get(), name, data.data(), static_cast<DWORD>(data.size()), type, fetched);
    result = RegistryIntegerFrom(valueName, {type, std::span(data.data(), ok ? fetched : 0), ok});
    return result;
}

std::vector<std::uint8_t> ReadRegBinary(HKEY root, std::u16string_view keyPath, std::u16string_view valueName,
                                        REGSAM view, const TRegistryCalls& calls) {
    std::vector<std::uint8_t> result;
    const TRegKey key = OpenKeyReadOnly(root, keyPath, view, calls);
    const std::u16string name(valueName);
    DWORD type = REG_NONE;
    DWORD size = 0;
    // Type and size from one query, so the value cannot vanish between learning the one and the other.
    if (!key || !QueryTypeAndSize(key.get(), name, type, size, calls) || type != REG_BINARY || size == 0) {
        return result;
    }
    result.resize(size);
    // The value may have changed since it was measured; a value that vanished fails the fetch below.
    if (QueryTypeAndSize(key.get(), name, type, size, calls)) {
        CheckBinaryStillFits(valueName, type, size, result.size());
    }
    DWORD fetched = 0;
    const bool ok = Fetch(key.get(), name, result.data(), static_cast<DWORD>(result.size()), type, fetched, calls);
    // The whole buffer: a value that shrank meanwhile leaves its last bytes zero.
    RegistryBinaryFrom(valueName, {type, result, ok});
    return result;
}
