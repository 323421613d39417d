#include "hive_file.h"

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

}  // namespace

THiveFile::THiveFile(std::string path) : path_(std::move(path)) {
    errno = 0;
    hive_.reset(hivex_open(path_.c_str(), 0));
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
    const TUniqueFile file(std::fopen(path_.c_str(), "rb"));
    unsigned char header[12];
    if (!file || std::fread(header, 1, sizeof header, file.get()) != sizeof header) {
        throw EHiveError(path_ + ": cannot read the hive's base block: " + Reason(errno));
    }
    primarySequence_ = LittleEndian32(header + 4);
    secondarySequence_ = LittleEndian32(header + 8);
}

// hivex_node_get_child stops at the first sibling whose name it cannot convert, so the children are
// walked here and such a name is passed over.
std::optional<hive_node_h> THiveFile::Child(hive_node_h parent, const std::string& name) const {
    errno = 0;
    const THivexResult<hive_node_h> children(hivex_node_children(hive_.get(), parent));
    if (!children) {
        throw EHiveError(path_ + ": cannot read the key list holding \"" + name + "\": " + Reason(errno));
    }
    for (const hive_node_h* child = children.get(); *child != 0; ++child) {
        const THivexResult<char> childName(hivex_node_name(hive_.get(), *child));
        if (childName && EqualIgnoringAsciiCase(childName.get(), name)) {
            return *child;
        }
    }
    return std::nullopt;
}

std::optional<hive_node_h> THiveFile::FindKey(std::u16string_view path, std::optional<hive_node_h> from) const {
    errno = 0;
    hive_node_h node = from ? *from : hivex_root(hive_.get());
    if (node == 0) {
        throw EHiveError(path_ + ": the hive has no readable root key: " + Reason(errno));
    }
    while (!path.empty()) {
        const std::size_t end = path.find(u'\\');
        const std::u16string_view component = path.substr(0, end);
        path = end == std::u16string_view::npos ? std::u16string_view{} : path.substr(end + 1);
        if (component.empty()) {
            return std::nullopt;
        }
        const auto child = Child(node, Utf8FromUtf16(component));
        if (!child) {
            return std::nullopt;
        }
        node = *child;
    }
    return node;
}

std::optional<THiveValue> THiveFile::ReadValue(hive_node_h key, std::u16string_view valueName,
                                               std::size_t fetchUpTo) const {
    const std::string name = Utf8FromUtf16(valueName);
    // hivex_node_get_value, like hivex_node_get_child, fails at the first name it cannot convert.
    errno = 0;
    const THivexResult<hive_value_h> values(hivex_node_values(hive_.get(), key));
    if (!values) {
        throw EHiveError(path_ + ": cannot read the values beside \"" + name + "\": " + Reason(errno));
    }
    hive_value_h value = 0;
    for (const hive_value_h* candidate = values.get(); *candidate != 0 && value == 0; ++candidate) {
        const THivexResult<char> candidateName(hivex_value_key(hive_.get(), *candidate));
        if (candidateName && EqualIgnoringAsciiCase(candidateName.get(), name)) {
            value = *candidate;
        }
    }
    if (value == 0) {
        return std::nullopt;
    }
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
