#include "hive_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "unique_file.h"
#include "utf8_text.h"

namespace {

std::string Reason(int error) {
    return error != 0 ? std::strerror(error) : "damaged hive";
}

// hivex frees its results with free().
struct TFree {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <typename T>
using THivexResult = std::unique_ptr<T, TFree>;

std::uint32_t LittleEndian32(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// How hivex names a key or a value: in UTF-8, as a C string cut at the first NUL the stored name holds, and
// the length of the whole name, its NULs counted.
struct TNaming {
    const char* kind;
    char* (*name)(hive_h*, std::size_t);
    std::size_t (*length)(hive_h*, std::size_t);
};
constexpr TNaming kKeyNaming = {"key", hivex_node_name, hivex_node_name_len};
constexpr TNaming kValueNaming = {"value", hivex_value_key, hivex_value_key_len};

// The item's whole name; nothing when hivex cannot convert it, or when it holds a NUL (the text hivex gives is
// then shorter than the stored name).
std::optional<std::string> WholeName(hive_h* hive, std::size_t item, const TNaming& naming) {
    const THivexResult<char> name(naming.name(hive, item));
    if (!name) {
        return std::nullopt;
    }
    std::string whole(name.get());
    if (naming.length(hive, item) != whole.size()) {
        return std::nullopt;
    }
    return whole;
}

// The first of `items` (a list ending in 0) whose whole name is `name`, ignoring case; 0 when none. A name
// hivex cannot convert matches nothing. hivex's own lookups stop at such a name and compare only up to a NUL,
// so the items are walked here.
THiveNameMatch Match(hive_h* hive, const std::size_t* items, std::string_view name, const TNaming& naming) {
    THiveNameMatch match;
    for (const std::size_t* item = items; *item != 0 && !match.twice; ++item) {
        if (const std::optional<std::string> itemName = WholeName(hive, *item, naming);
            itemName && EqualIgnoringAsciiCase(*itemName, name)) {
            match.Add(*item);
        }
    }
    return match;
}

// `name` with its ASCII letters in upper case: two names are equal as the registry compares ASCII names when
// their folded forms are (EqualIgnoringAsciiCase).
std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = AsciiUpper(c);
    }
    return folded;
}

// How a warning names the key at `path`, one FindKey looked up; nothing for a key it did not return.
std::string KeyPlace(const std::optional<std::string>& path) {
    if (!path) {
        return "one of its keys";
    }
    return path->empty() ? "its root key" : *path;
}

}  // namespace

THiveFile::THiveFile(const THiveLocation& location) : path_(location.name) {
    errno = 0;
    hive_.reset(hivex_open(location.open.c_str(), 0));
    if (!hive_) {
        const int error = errno;
        // hivex reports a file too short for a hive, or a base block whose checksum is wrong, as "invalid";
        // one that is no hive at all or a damaged one as "not supported".
        if (error == ENOTSUP || error == EINVAL) {
            throw EHiveError(path_ + ": not a registry hive, or a damaged one");
        }
        throw EHiveError(path_ + ": cannot open as a registry hive: " + Reason(error));
    }
    // hivex reads the sequence numbers but gives no call for them: they are read here from the base block
    // hivex has just accepted (bytes 4 to 11).
    const TUniqueFile file(std::fopen(location.open.c_str(), "rb"));
    unsigned char header[12];
    if (!file || std::fread(header, 1, sizeof header, file.get()) != sizeof header) {
        throw EHiveError(path_ + ": cannot read the hive's base block: " + Reason(errno));
    }
    primarySequence_ = LittleEndian32(header + 4);
    secondarySequence_ = LittleEndian32(header + 8);
}

std::optional<hive_node_h> THiveFile::Child(hive_node_h parent, const std::optional<std::string>& parentPath,
                                            const std::string& name) const {
    errno = 0;
    const THivexResult<hive_node_h> children(hivex_node_children(hive_.get(), parent));
    if (!children) {
        throw EHiveError(path_ + ": cannot read the key list holding \"" + name + "\": " + Reason(errno));
    }
    const THiveNameMatch match = Match(hive_.get(), children.get(), name, kKeyNaming);
    if (match.twice) {
        WarnTwoNamed(kKeyNaming.kind, name, KeyPlace(parentPath));
    }
    return match.first != 0 ? std::optional<hive_node_h>(match.first) : std::nullopt;
}

std::optional<hive_node_h> THiveFile::FindKey(std::u16string_view path, std::optional<hive_node_h> from) const {
    errno = 0;
    hive_node_h node = from ? *from : hivex_root(hive_.get());
    if (node == 0) {
        throw EHiveError(path_ + ": the hive has no readable root key: " + Reason(errno));
    }
    std::optional<std::string> nodePath = from ? KeyPath(*from) : std::string();
    while (!path.empty()) {
        const std::size_t end = path.find(u'\\');
        const std::u16string_view component = path.substr(0, end);
        path = end == std::u16string_view::npos ? std::u16string_view{} : path.substr(end + 1);
        if (component.empty()) {
            return std::nullopt;
        }
        const std::string name = Utf8FromUtf16(component);
        const auto child = Child(node, nodePath, name);
        if (!child) {
            return std::nullopt;
        }
        node = *child;
        if (nodePath) {
            *nodePath += (nodePath->empty() ? "" : "\\") + name;
        }
    }
    if (nodePath) {
        keyPaths_.emplace(node, std::move(*nodePath));
    }
    return node;
}

std::optional<std::string> THiveFile::KeyPath(hive_node_h key) const {
    const auto found = keyPaths_.find(key);
    return found != keyPaths_.end() ? std::optional<std::string>(found->second) : std::nullopt;
}

void THiveFile::WarnTwoNamed(const char* kind, const std::string& name, const std::string& place) const {
    std::string warning =
        path_ + ": holds more than one " + kind + " named \"" + name + "\" in " + place + ": the first listed is read";
    if (std::find(warnings_.begin(), warnings_.end(), warning) == warnings_.end()) {
        warnings_.push_back(std::move(warning));
    }
}

const THiveFile::TValueIndex& THiveFile::ValuesOf(hive_node_h key, const std::string& soughtName) const {
    if (const auto found = valueIndexes_.find(key); found != valueIndexes_.end()) {
        return found->second;
    }
    errno = 0;
    const THivexResult<hive_value_h> values(hivex_node_values(hive_.get(), key));
    if (!values) {
        throw EHiveError(path_ + ": cannot read the values beside \"" + soughtName + "\": " + Reason(errno));
    }
    TValueIndex index;
    for (const hive_value_h* value = values.get(); *value != 0; ++value) {
        if (const std::optional<std::string> name = WholeName(hive_.get(), *value, kValueNaming)) {
            index[FoldedName(*name)].Add(*value);
        }
    }
    return valueIndexes_.emplace(key, std::move(index)).first->second;
}

std::optional<THiveValue> THiveFile::ReadValue(hive_node_h key, std::u16string_view valueName,
                                               std::size_t fetchUpTo) const {
    const std::string name = Utf8FromUtf16(valueName);
    const TValueIndex& index = ValuesOf(key, name);
    const auto found = index.find(FoldedName(name));
    if (found == index.end()) {
        return std::nullopt;
    }
    if (found->second.twice) {
        WarnTwoNamed(kValueNaming.kind, name, KeyPlace(KeyPath(key)));
    }
    const hive_value_h value = found->second.first;
    THiveValue result;
    hive_type type = hive_t_REG_NONE;
    if (hivex_value_type(hive_.get(), value, &type, &result.size) != 0) {
        throw EHiveError(path_ + ": cannot read the value \"" + name + "\": " + Reason(errno));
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
    const THivexResult<char> data(hivex_value_value(hive_.get(), value, &type, &length));
    if (data) {
        result.data.assign(data.get(), data.get() + length);
        result.fetched = true;
    }
    return result;
}
