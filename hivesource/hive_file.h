#pragma once

#include <hivex.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "registry_value.h"

// A hive that cannot be read: missing, not a hive, damaged. The message names the file and what is wrong.
class EHiveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct THiveCloser {
    void operator()(hive_h* hive) const noexcept { hivex_close(hive); }
};
using THive = std::unique_ptr<hive_h, THiveCloser>;

// Opens a hive file read-only: hivex then never writes to it. Raises EHiveError when it cannot.
THive OpenHiveReadOnly(const std::string& path);

// The key at `path` (components joined by backslashes, matched case-insensitively as the registry does),
// counted from the hive's root; nothing when a component is absent. Raises EHiveError when the hive's
// structure cannot be followed.
std::optional<hive_node_h> FindHiveKey(hive_h* hive, const std::string& hivePath, std::u16string_view path);

// A value of `key`, with its stored type and its data; nothing when the value is absent. The data is
// fetched only when `fetchUpTo` allows its size; otherwise, or when the data cannot be read, the value
// comes back not fetched, as a registry fetch into a buffer too small or over a damaged cell fails.
struct THiveValue {
    std::uint32_t type = kRegNone;
    std::size_t size = 0;
    std::vector<std::uint8_t> data;
    bool fetched = false;

    TStoredValue Stored() const { return {type, data, fetched}; }
};
std::optional<THiveValue> ReadHiveValue(hive_h* hive, const std::string& hivePath, hive_node_h key,
                                        std::u16string_view valueName, std::size_t fetchUpTo = SIZE_MAX);
