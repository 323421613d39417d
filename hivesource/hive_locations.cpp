#include "hive_locations.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "hive_file.h"
#include "utf8_text.h"

namespace fs = std::filesystem;

namespace {

// Every entry of `folder` named `name` in any case that is of the wanted kind: an exact match first, then the
// others in name order, so that a volume always gives the same answer.
std::vector<fs::path> EntriesIgnoringCase(const fs::path& folder, std::string_view name, fs::file_type kind) {
    std::vector<fs::path> others;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code statusError;
        if (entry->path().filename() != name && EqualIgnoringAsciiCase(entry->path().filename().string(), name) &&
            fs::status(entry->path(), statusError).type() == kind) {
            others.push_back(entry->path());
        }
    }
    std::sort(others.begin(), others.end());
    std::vector<fs::path> entries;
    const fs::path exact = folder / std::string(name);
    if (fs::status(exact, error).type() == kind) {
        entries.push_back(exact);
    }
    entries.insert(entries.end(), others.begin(), others.end());
    return entries;
}

std::optional<fs::path> EntryIgnoringCase(const fs::path& folder, std::string_view name, fs::file_type kind) {
    std::vector<fs::path> entries = EntriesIgnoringCase(folder, name, kind);
    return entries.empty() ? std::nullopt : std::optional<fs::path>(std::move(entries.front()));
}

// The SOFTWARE hive down the folders `names` below `folder`, each matched in any case: every match is tried
// (a volume may hold an empty "WINDOWS" beside the "winDows" that has the hives).
std::optional<fs::path> SoftwareBelow(const fs::path& folder, std::span<const std::string_view> names) {
    if (names.empty()) {
        return EntryIgnoringCase(folder, "SOFTWARE", fs::file_type::regular);
    }
    for (const fs::path& next : EntriesIgnoringCase(folder, names.front(), fs::file_type::directory)) {
        if (auto software = SoftwareBelow(next, names.subspan(1))) {
            return software;
        }
    }
    return std::nullopt;
}

std::string SystemBeside(const fs::path& software) {
    const auto system = EntryIgnoringCase(software.parent_path().empty() ? fs::path(".") : software.parent_path(),
                                          "SYSTEM", fs::file_type::regular);
    return system ? system->string() : std::string{};
}

}  // namespace

THivePaths FindHives(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        throw EHiveError(path + ": no such file or folder");
    }
    if (error) {
        throw EHiveError(path + ": " + error.message());
    }
    if (status.type() == fs::file_type::regular) {
        return {path, SystemBeside(path)};
    }
    if (status.type() != fs::file_type::directory) {
        throw EHiveError(path + ": neither a hive file nor a folder");
    }
    fs::directory_iterator probe(path, error);
    if (error) {
        throw EHiveError(path + ": cannot list the folder: " + error.message());
    }
    // The volume, the Windows folder, or the config folder itself.
    static constexpr std::string_view kConfigPath[] = {"Windows", "System32", "config"};
    for (const std::size_t skipped : {0, 1, 3}) {
        if (const auto software = SoftwareBelow(path, std::span(kConfigPath).subspan(skipped))) {
            return {software->string(), SystemBeside(*software)};
        }
    }
    throw EHiveError(path + ": no registry hive found (looked for Windows/System32/config/SOFTWARE)");
}
