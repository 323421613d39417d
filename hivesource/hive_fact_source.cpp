#include "hive_fact_source.h"

#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "registry_value.h"
#include "utf8_text.h"

namespace {

constexpr std::u16string_view kSoftwareRoot = u"SOFTWARE";

// The rows only a running machine can fill; offline they have no value at all.
constexpr std::array<TFactRow, 2> kRunningMachineRows = {TFactRow::TotalPhysicalMemory, TFactRow::BootMode};

// What the current control set gives, and how the warning names it when the hive's problem costs it.
struct TControlSetFact {
    std::u16string_view keyPath;
    std::u16string_view valueName;
    std::string_view lost;
    bool plural;
};
constexpr std::array<TControlSetFact, 2> kControlSetFacts = {{
    {u"Control\\ComputerName\\ComputerName", u"ComputerName", "the computer name", false},
    {u"Control\\Session Manager\\Environment", u"PROCESSOR_ARCHITECTURE", "the system type and the architecture", true},
}};
constexpr std::size_t kComputerNameFact = 0;
constexpr std::size_t kArchitectureFact = 1;

// Runs a read of `hive` whose errors are about what it holds: a bad value, or a structure that cannot be
// followed to it. Both become the registry's error, naming the hive.
template <typename TRead>
auto InHive(const THiveFile& hive, TRead read) -> decltype(read()) {
    try {
        return read();
    } catch (const ERegistryException& error) {
        throw ERegistryException(error.Message(), hive.Path());
    } catch (const EHiveError& error) {
        std::string_view message = error.what();
        if (const std::string prefix = hive.Path() + ": "; message.starts_with(prefix)) {
            message.remove_prefix(prefix.size());
        }
        throw ERegistryException(Utf16FromUtf8(message), hive.Path());
    }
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
    if (!EqualIgnoringAsciiCase(keyPath.substr(0, end), kSoftwareRoot)) {
        return std::nullopt;
    }
    return end == std::u16string_view::npos ? std::u16string_view{} : keyPath.substr(end + 1);
}

std::optional<THiveValue> ValueIn(const THiveFile& hive, std::u16string_view keyPath, std::u16string_view valueName,
                                  std::size_t fetchUpTo = SIZE_MAX) {
    const auto key = hive.FindKey(keyPath);
    return key ? hive.ReadValue(*key, valueName, fetchUpTo) : std::nullopt;
}

// Reads that would take another hive for this one give a wrong answer with no error: a hive that lacks
// the key every installation's hive of its kind has is refused.
THiveFile OpenHiveOfKind(const THiveLocation& location, std::u16string_view requiredKey, const char* refusal) {
    THiveFile hive(location);
    if (!hive.FindKey(requiredKey)) {
        throw EHiveError(location.name + ": " + refusal);
    }
    return hive;
}

std::u16string ControlSetName(std::int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "ControlSet%03d", number);
    return std::u16string(name, name + std::char_traits<char>::length(name));
}

std::string Warning(const THiveFile& hive) {
    return hive.Path() + ": not cleanly written (sequence numbers " + std::to_string(hive.PrimarySequence()) + " and " +
           std::to_string(hive.SecondarySequence()) + " differ): its latest changes may be in " + hive.Path() +
           ".LOG1/.LOG2 and were not applied";
}

}  // namespace

THiveFactSource::THiveFactSource(const THiveLocation& softwareHive, const THiveLocation& systemHive,
                                 TSystemHive systemKind)
    : software_(OpenHiveOfKind(softwareHive, *PathInSoftwareHive(kLocalMachine, kCurrentVersionKey),
                               "not a SOFTWARE hive (it has no Microsoft\\Windows NT\\CurrentVersion key)")) {
    OpenSystem(systemHive);
    if (systemKind == TSystemHive::Named && !systemProblem_.empty()) {
        throw EHiveError(systemProblem_);
    }
}

void THiveFactSource::OpenSystem(const THiveLocation& systemHive) {
    if (systemHive.empty()) {
        systemProblem_ = "no SYSTEM hive beside " + software_.Path();
        return;
    }
    try {
        system_.emplace(OpenHiveOfKind(systemHive, u"Select", "not a SYSTEM hive (it has no Select key)"));
        // Select\Current names the control set the installation boots with: ControlSet001, ControlSet002, ...
        const auto current = ValueIn(*system_, u"Select", u"Current", kRegistryIntegerSize);
        if (!current) {
            systemProblem_ = systemHive.name + ": its Select key has no Current value";
            return;
        }
        const std::int32_t number = RegistryIntegerFrom(u"Current", current->Stored());
        const std::u16string name = ControlSetName(number);
        controlSet_ = system_->FindKey(name);
        if (!controlSet_) {
            systemProblem_ =
                systemHive.name + ": Select\\Current names " + Utf8FromUtf16(name) + ", which it does not hold";
        }
    } catch (const EHiveError& error) {
        systemProblem_ = error.what();
    } catch (const ERegistryException& error) {
        systemProblem_ = systemHive.name + ": Select\\Current holds bad data (" + error.what() + ")";
    }
    if (!systemProblem_.empty()) {
        controlSet_.reset();
    }
}

std::optional<std::size_t> THiveFactSource::RegValueSize(TRegistryRoot root, std::u16string_view keyPath,
                                                         std::u16string_view valueName) {
    const auto path = PathInSoftwareHive(root, keyPath);
    if (!path) {
        return std::nullopt;
    }
    return InHive(software_, [&]() -> std::optional<std::size_t> {
        const auto value = SoftwareValue(*path, valueName, 0);
        return value ? std::optional(value->size) : std::nullopt;
    });
}

std::u16string THiveFactSource::ReadRegString(TRegistryRoot root, std::u16string_view keyPath,
                                              std::u16string_view valueName) {
    const auto path = PathInSoftwareHive(root, keyPath);
    if (!path) {
        return {};
    }
    return InHive(software_, [&] {
        const auto value = SoftwareValue(*path, valueName);
        // No data reads as the empty text, whatever the type, as on Windows before any fetch.
        return value && value->size != 0 ? RegistryStringFrom(valueName, value->Stored()) : std::u16string{};
    });
}

std::int32_t THiveFactSource::ReadRegInteger(TRegistryRoot root, std::u16string_view keyPath,
                                             std::u16string_view valueName) {
    const auto path = PathInSoftwareHive(root, keyPath);
    if (!path) {
        return 0;
    }
    return InHive(software_, [&] {
        // As the registry fetch into 4 bytes does, data longer than that is not fetched at all.
        const auto value = SoftwareValue(*path, valueName, kRegistryIntegerSize);
        return value ? RegistryIntegerFrom(valueName, value->Stored()) : 0;
    });
}

std::vector<std::uint8_t> THiveFactSource::ReadDigitalProductId() {
    // The hive holds the machine's own (64-bit) view: the 32-bit one lives apart, under Wow6432Node.
    constexpr std::u16string_view kValueName = u"DigitalProductId";
    return InHive(software_, [&]() -> std::vector<std::uint8_t> {
        const auto value = SoftwareValue(*PathInSoftwareHive(kLocalMachine, kCurrentVersionKey), kValueName);
        if (!value || value->type != kRegBinary || value->size == 0) {
            return {};
        }
        const auto bytes = RegistryBinaryFrom(kValueName, value->Stored());
        return {bytes.begin(), bytes.end()};
    });
}

TMemoryProbe THiveFactSource::GetTotalPhysicalMemory() {
    return {};
}

int THiveFactSource::GetCleanBootMode() {
    return 0;
}

std::optional<THiveValue> THiveFactSource::SoftwareValue(std::u16string_view keyPath, std::u16string_view valueName,
                                                         std::size_t fetchUpTo) {
    auto found = softwareKeys_.find(keyPath);
    if (found == softwareKeys_.end()) {
        found = softwareKeys_.emplace(std::u16string(keyPath), software_.FindKey(keyPath)).first;
    }
    return found->second ? software_.ReadValue(*found->second, valueName, fetchUpTo) : std::nullopt;
}

std::u16string THiveFactSource::GetPcName() {
    return ComputerName().value_or(u"");
}

std::optional<std::u16string> THiveFactSource::ComputerName() {
    return ControlSetFact(kComputerNameFact);
}

std::optional<std::u16string> THiveFactSource::ProcessorArchitecture() {
    return ControlSetFact(kArchitectureFact);
}

std::span<const TFactRow> THiveFactSource::RowsWithoutValue() const {
    return kRunningMachineRows;
}

std::optional<std::u16string> THiveFactSource::ControlSetFact(std::size_t fact) {
    if (const auto read = controlSetFacts_.find(fact); read != controlSetFacts_.end()) {
        return read->second;
    }
    if (!controlSet_) {
        return std::nullopt;
    }
    const TControlSetFact& wanted = kControlSetFacts[fact];
    std::optional<THiveValue> value;
    try {
        const auto key = system_->FindKey(wanted.keyPath, controlSet_);
        value = key ? system_->ReadValue(*key, wanted.valueName) : std::nullopt;
    } catch (const EHiveError& error) {
        // A control set whose keys cannot be followed is a damaged SYSTEM hive, not a bad value.
        systemProblem_ = error.what();
        controlSet_.reset();
        return std::nullopt;
    }
    std::optional<std::u16string> text;
    if (value) {
        text = value->size == 0
                   ? std::u16string{}
                   : InHive(*system_, [&] { return RegistryStringFrom(wanted.valueName, value->Stored()); });
    }
    controlSetFacts_.emplace(fact, text);
    return text;
}

std::vector<std::string> THiveFactSource::Warnings() const {
    std::vector<std::string> warnings;
    for (const THiveFile* hive : {&software_, system_ ? &*system_ : nullptr}) {
        if (hive != nullptr && hive->PrimarySequence() != hive->SecondarySequence()) {
            warnings.push_back(Warning(*hive));
        }
        if (hive != nullptr) {
            warnings.insert(warnings.end(), hive->Warnings().begin(), hive->Warnings().end());
        }
    }
    if (!systemProblem_.empty()) {
        // Only what was not read before the problem was found.
        std::string lost;
        bool plural = false;
        for (std::size_t fact = 0; fact < kControlSetFacts.size(); ++fact) {
            if (!controlSetFacts_.contains(fact)) {
                plural = plural || !lost.empty() || kControlSetFacts[fact].plural;
                lost += (lost.empty() ? "" : ", ") + std::string(kControlSetFacts[fact].lost);
            }
        }
        if (!lost.empty()) {
            warnings.push_back(systemProblem_ + ": " + lost + (plural ? " are not known" : " is not known"));
        }
    }
    return warnings;
}
