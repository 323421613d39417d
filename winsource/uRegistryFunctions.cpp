#include "uRegistryFunctions.h"

#include "registry_error.h"
#include "wide_text.h"

namespace {

ERegistryException RegistryError(std::u16string_view pattern, std::u16string_view valueName) {
    std::u16string message(pattern);
    message.replace(message.find(u"%s"), 2, valueName);
    return ERegistryException(std::move(message));
}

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

bool IsKnownType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_BINARY || type == REG_DWORD;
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
    if (!Fetch(key.get(), name, buffer.data(), size, type, fetched)) {
        throw RegistryError(kFailedToGetDataText, valueName);
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        throw RegistryError(kInvalidDataTypeText, valueName);
    }
    // Whole units only: an odd last byte is no character of its own.
    const std::u16string_view text(buffer.data(), fetched / 2);
    result = text.substr(0, text.find(u'\0'));
    return result;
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
    // Bytes a short REG_DWORD does not store count as zero.
    std::uint32_t data = 0;
    DWORD fetched = 0;
    if (!Fetch(key.get(), name, &data, sizeof data, type, fetched)) {
        throw RegistryError(kFailedToGetDataText, valueName);
    }
    if (type != REG_DWORD) {
        throw RegistryError(kInvalidDataTypeText, valueName);
    }
    result = static_cast<std::int32_t>(data);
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
    if (QueryTypeAndSize(key.get(), name, type, size, calls) &&
        ((type != REG_BINARY && IsKnownType(type)) || size > result.size())) {
        throw RegistryError(kInvalidDataTypeText, valueName);
    }
    DWORD fetched = 0;
    if (!Fetch(key.get(), name, result.data(), static_cast<DWORD>(result.size()), type, fetched, calls)) {
        throw RegistryError(kFailedToGetDataText, valueName);
    }
    // What the fetch returned is what counts: a value that became a string list or a 64-bit number after the
    // look above is no key data, whatever its size.
    if (type != REG_BINARY) {
        throw RegistryError(kInvalidDataTypeText, valueName);
    }
    // The whole buffer: a value that shrank meanwhile leaves its last bytes zero.
    return result;
}
