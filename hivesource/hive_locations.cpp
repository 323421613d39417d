#include "hive_locations.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "hive_file.h"
#include "utf8_text.h"

namespace fs = std::filesystem;

namespace {

// The entry of `folder` named `name` in any case that is of the wanted kind; an exact match first.
std::optional<fs::path> EntryIgnoringCase(const fs::path& folder, std::string_view name, fs::file_type kind) {
    std::error_code error;
    const fs::path exact = folder / std::string(name);
    if (fs::status(exact, error).type() == kind) {
        return exact;
    }
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (EqualIgnoringAsciiCase(entry->path().filename().string(), name) &&
            fs::status(entry->path(), error).type() == kind) {
            return entry->path();
        }
    }
    return std::nullopt;
}

std::optional<fs::path> FolderIgnoringCase(fs::path folder, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        const auto next = EntryIgnoringCase(folder, name, fs::file_type::directory);
        if (!next) {
            return std::nullopt;
        }
        folder = *next;
    }
    return folder;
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
    const std::array<std::optional<fs::path>, 3> configFolders = {
        FolderIgnoringCase(path, {"Windows", "System32", "config"}),
        FolderIgnoringCase(path, {"System32", "config"}),
        fs::path(path),
    };
    for (const auto& folder : configFolders) {
        if (!folder) {
            continue;
        }
        if (const auto software = EntryIgnoringCase(*folder, "SOFTWARE", fs::file_type::regular)) {
            return {software->string(), SystemBeside(*software)};
        }
    }
    throw EHiveError(path + ": no registry hive found (looked for Windows/System32/config/SOFTWARE)");
}
