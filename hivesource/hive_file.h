#pragma once

#include <hivex.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brennow_error.h"
#include "registry_value.h"

// A hive that cannot be read: missing, not a hive, damaged. The message names the file and what is wrong.
class EHiveError : public EBrennowError {
  public:
    using EBrennowError::EBrennowError;
};

struct THiveCloser {
    void operator()(hive_h* hive) const noexcept { hivex_close(hive); }
};
using THive = std::unique_ptr<hive_h, THiveCloser>;

// A value with its stored type and its data. The data is fetched only when the caller's bound allows its
// size; otherwise, or when the data cannot be read, the value comes back not fetched, as a registry fetch
// into a buffer too small or over a damaged cell fails.
// The items (keys or values) of one name among their siblings: the first, and whether a later one has the name too.
struct THiveNameMatch {
    std::size_t first = 0;
    bool twice = false;

    void Add(std::size_t item) {
        if (first == 0) {
            first = item;
        } else {
            twice = true;
        }
    }
};

struct THiveValue {
    std::uint32_t type = kRegNone;
    std::size_t size = 0;
    std::vector<std::uint8_t> data;
    bool fetched = false;

    TStoredValue Stored() const { return {type, data, fetched}; }
};

// Where a hive is opened from, and the name every message about it gives: the same for a hive file on a volume or
// a copied folder; a hive read out of a disk image is opened from the memory file holding it and named by its
// place in the image ("disk.E01#p2/Windows/System32/config/SOFTWARE").
struct THiveLocation {
    THiveLocation() = default;
    THiveLocation(std::string path) : open(path), name(std::move(path)) {}
    THiveLocation(const char* path) : THiveLocation(std::string(path)) {}
    THiveLocation(std::string openPath, std::string shownName)
        : open(std::move(openPath)), name(std::move(shownName)) {}

    bool empty() const { return open.empty(); }

    std::string open;
    std::string name;
};

// A hive file opened read-only (hivex then never writes to it) and held open: every read comes from the
// same state of the file. Names are matched as the registry matches them: whole (a stored name holding a NUL,
// inside or at its end, never equals one without), ignoring case. A key or value whose name hivex cannot
// convert (a UTF-16 name holding an unpaired surrogate, which the registry allows) is passed over, never
// taken for an error. When two siblings match a name, the first listed is the answer and a warning says so.
class THiveFile {
  public:
    // Raises EHiveError naming the file when it cannot be opened as a hive.
    explicit THiveFile(const THiveLocation& location);

    // The hive's name in messages (THiveLocation::name).
    const std::string& Path() const { return path_; }

    // The key at `path` (components joined by backslashes) below `from`, the root when not given; nothing
    // when a component is absent. Raises EHiveError when the hive's structure cannot be followed.
    std::optional<hive_node_h> FindKey(std::u16string_view path, std::optional<hive_node_h> from = {}) const;

    // The value `name` of `key`; nothing when it is absent. Its data is fetched only up to `fetchUpTo`.
    std::optional<THiveValue> ReadValue(hive_node_h key, std::u16string_view name,
                                        std::size_t fetchUpTo = SIZE_MAX) const;

    // The base block's primary and secondary sequence numbers: they differ when the last write to the
    // hive did not finish, and its latest changes may then sit only in its .LOG1/.LOG2 files.
    std::uint32_t PrimarySequence() const { return primarySequence_; }
    std::uint32_t SecondarySequence() const { return secondarySequence_; }

    // One line for each name that two keys of one key, or two values of one key, matched in the lookups so
    // far, naming the file and the key path looked in; each line once, in the order met.
    const std::vector<std::string>& Warnings() const { return warnings_; }

  private:
    std::optional<hive_node_h> Child(hive_node_h parent, const std::optional<std::string>& parentPath,
                                     const std::string& name) const;
    // The path FindKey looked `key` up by (from the root, through `from`); nothing for a key it did not return.
    std::optional<std::string> KeyPath(hive_node_h key) const;
    // A key's values by name, ASCII letters folded, read once per key: the first value of each name and
    // whether another holds it too. Names holding a NUL, or that hivex cannot convert, are left out.
    using TValueIndex = std::map<std::string, THiveNameMatch, std::less<>>;
    const TValueIndex& ValuesOf(hive_node_h key, const std::string& soughtName) const;
    void WarnTwoNamed(const char* kind, const std::string& name, const std::string& place) const;

    std::string path_;
    THive hive_;
    std::uint32_t primarySequence_ = 0;
    std::uint32_t secondarySequence_ = 0;
    // What the lookups met, kept by the const reads: the path each key found was looked up by, and the
    // warnings. Neither changes an answer.
    mutable std::map<hive_node_h, std::string> keyPaths_;
    mutable std::vector<std::string> warnings_;
    // Each key's values by name, kept as a cache (a key's values are looked up many times).
    mutable std::map<hive_node_h, TValueIndex> valueIndexes_;
};
