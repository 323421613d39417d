#include "hive_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "utf8_text.h"

namespace {

std::string Reason(int error) {
    return error != 0 ? std::strerror(error) : "damaged hive";
}

// hivex frees its results with free().
struct TFree {
    void operator()(void* p) const noexcept { std::free(p); }
};

}  // namespace

THive OpenHiveReadOnly(const std::string& path) {
    errno = 0;
    THive hive(hivex_open(path.c_str(), 0));
    if (!hive) {
        const int error = errno;
        // hivex reports a file too short for a hive as "invalid", one that is no hive at all or a damaged
        // one as "not supported".
        if (error == ENOTSUP || error == EINVAL) {
            throw EHiveError(path + ": not a registry hive, or a damaged one");
        }
        throw EHiveError(path + ": cannot open as a registry hive: " + Reason(error));
    }
    return hive;
}

std::optional<hive_node_h> FindHiveKey(hive_h* hive, const std::string& hivePath, std::u16string_view path) {
    errno = 0;
    hive_node_h node = hivex_root(hive);
    if (node == 0) {
        throw EHiveError(hivePath + ": the hive has no readable root key: " + Reason(errno));
    }
    while (!path.empty()) {
        const std::size_t end = path.find(u'\\');
        const std::u16string_view component = path.substr(0, end);
        path = end == std::u16string_view::npos ? std::u16string_view{} : path.substr(end + 1);
        if (component.empty()) {
            return std::nullopt;
        }
        errno = 0;
        node = hivex_node_get_child(hive, node, Utf8FromUtf16(component).c_str());
        if (node == 0) {
            if (errno != 0) {
                throw EHiveError(hivePath + ": cannot read the key list holding \"" + Utf8FromUtf16(component) +
                                 "\": " + Reason(errno));
            }
            return std::nullopt;
        }
    }
    return node;
}

std::optional<THiveValue> ReadHiveValue(hive_h* hive, const std::string& hivePath, hive_node_h key,
                                        std::u16string_view valueName, std::size_t fetchUpTo) {
    const std::string name = Utf8FromUtf16(valueName);
    errno = 0;
    const hive_value_h value = hivex_node_get_value(hive, key, name.c_str());
    if (value == 0) {
        if (errno != 0) {
            throw EHiveError(hivePath + ": cannot read the values beside \"" + name + "\": " + Reason(errno));
        }
        return std::nullopt;
    }
    THiveValue result;
    hive_type type = hive_t_REG_NONE;
    if (hivex_value_type(hive, value, &type, &result.size) != 0) {
        throw EHiveError(hivePath + ": cannot read the value \"" + name + "\": " + Reason(errno));
    }
    // hivex stores any type number the hive holds in its enum; taken as bytes, it is never read as an enum
    // value it does not name.
    static_assert(sizeof type == sizeof result.type);
    std::memcpy(&result.type, &type, sizeof result.type);
    if (result.size == 0 || result.size > fetchUpTo) {
        result.fetched = result.size == 0;
        return result;
    }
    std::size_t length = 0;
    const std::unique_ptr<char, TFree> data(hivex_value_value(hive, value, &type, &length));
    if (data) {
        result.data.assign(data.get(), data.get() + length);
        result.fetched = true;
    }
    return result;
}
