#include "hive_fact_source.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "hive_file.h"
#include "registry_value.h"

namespace {

constexpr std::u16string_view kSoftwareRoot = u"SOFTWARE";

char16_t Upper(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) {
            return false;
        }
    }
    return true;
}

// The part of a HKEY_LOCAL_MACHINE path below SOFTWARE, which is the SOFTWARE hive's root. Nothing for a
// path elsewhere: this source has no other part of the machine's registry.
std::optional<std::u16string_view> PathInSoftwareHive(TRegistryRoot root, std::u16string_view keyPath) {
    if (root != kLocalMachine) {
        return std::nullopt;
    }
    if (keyPath.starts_with(u'\\')) {
        keyPath.remove_prefix(1);
    }
    const std::size_t end = keyPath.find(u'\\');
    if (!EqualIgnoringCase(keyPath.substr(0, end), kSoftwareRoot)) {
        return std::nullopt;
    }
    return end == std::u16string_view::npos ? std::u16string_view{} : keyPath.substr(end + 1);
}

std::optional<THiveValue> ValueIn(hive_h* hive, const std::string& hivePath, std::u16string_view keyPath,
                                  std::u16string_view valueName, std::size_t fetchUpTo = SIZE_MAX) {
    const auto key = FindHiveKey(hive, hivePath, keyPath);
    return key ? ReadHiveValue(hive, hivePath, *key, valueName, fetchUpTo) : std::nullopt;
}

// Opens the hive for one value only.
std::optional<THiveValue> ReadValue(const std::string& hivePath, std::u16string_view keyPath,
                                    std::u16string_view valueName, std::size_t fetchUpTo = SIZE_MAX) {
    const THive hive = OpenHiveReadOnly(hivePath);
    return ValueIn(hive.get(), hivePath, keyPath, valueName, fetchUpTo);
}

}  // namespace

THiveFactSource::THiveFactSource(std::string softwareHive, std::string systemHive)
    : softwareHive_(std::move(softwareHive)), systemHive_(std::move(systemHive)) {}

std::u16string THiveFactSource::ReadRegString(TRegistryRoot root, std::u16string_view keyPath,
                                              std::u16string_view valueName) {
    const auto path = PathInSoftwareHive(root, keyPath);
    if (!path) {
        return {};
    }
    const auto value = ReadValue(softwareHive_, *path, valueName);
    // No data reads as the empty text, whatever the type, as on Windows before any fetch.
    return value && value->size != 0 ? RegistryStringFrom(valueName, value->Stored()) : std::u16string{};
}

std::int32_t THiveFactSource::ReadRegInteger(TRegistryRoot root, std::u16string_view keyPath,
                                             std::u16string_view valueName) {
    const auto path = PathInSoftwareHive(root, keyPath);
    if (!path) {
        return 0;
    }
    // As the registry fetch into 4 bytes does, data longer than that is not fetched at all.
    const auto value = ReadValue(softwareHive_, *path, valueName, kRegistryIntegerSize);
    return value ? RegistryIntegerFrom(valueName, value->Stored()) : 0;
}

std::vector<std::uint8_t> THiveFactSource::ReadDigitalProductId() {
    // The hive holds the machine's own (64-bit) view: the 32-bit one lives apart, under Wow6432Node.
    constexpr std::u16string_view kValueName = u"DigitalProductId";
    const auto value = ReadValue(softwareHive_, *PathInSoftwareHive(kLocalMachine, kCurrentVersionKey), kValueName);
    if (!value || value->type != kRegBinary || value->size == 0) {
        return {};
    }
    const auto bytes = RegistryBinaryFrom(kValueName, value->Stored());
    return {bytes.begin(), bytes.end()};
}

TMemoryProbe THiveFactSource::GetTotalPhysicalMemory() {
    return {};
}

int THiveFactSource::GetCleanBootMode() {
    return 0;
}

std::u16string THiveFactSource::GetPcName() {
    return ReadCurrentControlSetString(u"Control\\ComputerName\\ComputerName", u"ComputerName");
}

std::u16string THiveFactSource::ReadProcessorArchitecture() {
    return ReadCurrentControlSetString(u"Control\\Session Manager\\Environment", u"PROCESSOR_ARCHITECTURE");
}

std::u16string THiveFactSource::ReadCurrentControlSetString(std::u16string_view keyPath,
                                                            std::u16string_view valueName) {
    if (systemHive_.empty()) {
        return {};
    }
    // Select\Current names the control set the installation boots with: ControlSet001, ControlSet002, ...
    const THive hive = OpenHiveReadOnly(systemHive_);
    const auto current = ValueIn(hive.get(), systemHive_, u"Select", u"Current", kRegistryIntegerSize);
    if (!current) {
        return {};
    }
    char name[32];
    std::snprintf(name, sizeof name, "ControlSet%03d", RegistryIntegerFrom(u"Current", current->Stored()));
    std::u16string path(name, name + std::char_traits<char>::length(name));
    path += u'\\';
    path += keyPath;

    const auto value = ValueIn(hive.get(), systemHive_, path, valueName);
    return value && value->size != 0 ? RegistryStringFrom(valueName, value->Stored()) : std::u16string{};
}

void CheckHiveOpens(const std::string& path) {
    OpenHiveReadOnly(path);
}
