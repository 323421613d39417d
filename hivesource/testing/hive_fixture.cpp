#include "hive_fixture.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::size_t kBaseBlockSize = 4096;
constexpr std::size_t kBinSize = 4096;
constexpr std::uint32_t kRootCell = 0x20;  // counted from the first bin, after the bin's 32-byte header
constexpr std::uint64_t kTimestamp = 0x01d6'0000'0000'0000;  // a FILETIME in 2020

class TBytes {
  public:
    explicit TBytes(std::size_t size) : bytes_(size, 0) {}

    void U16(std::size_t at, std::uint16_t v) { Put(at, v, 2); }
    void U32(std::size_t at, std::uint32_t v) { Put(at, v, 4); }
    void U64(std::size_t at, std::uint64_t v) { Put(at, v, 8); }
    void Text(std::size_t at, std::string_view text) { std::memcpy(&bytes_[at], text.data(), text.size()); }
    const std::vector<std::uint8_t>& Get() const { return bytes_; }

  private:
    void Put(std::size_t at, std::uint64_t v, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }

    std::vector<std::uint8_t> bytes_;
};

// A self-relative security descriptor: owner and group Administrators, a DACL allowing everything to
// Everyone. hivex copies the root's to every key it adds.
std::vector<std::uint8_t> SecurityDescriptor() {
    const std::array<std::uint8_t, 16> administrators = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
    const std::array<std::uint8_t, 12> everyone = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    TBytes sd(80);
    sd.U16(0, 1);       // revision 1, sbz1 0
    sd.U16(2, 0x8004);  // SE_SELF_RELATIVE | SE_DACL_PRESENT
    sd.U32(4, 20);      // owner
    sd.U32(8, 36);      // group
    sd.U32(12, 0);      // no SACL
    sd.U32(16, 52);     // DACL
    std::vector<std::uint8_t> bytes = sd.Get();
    std::copy(administrators.begin(), administrators.end(), bytes.begin() + 20);
    std::copy(administrators.begin(), administrators.end(), bytes.begin() + 36);
    // ACL: revision 2, size 28, one ACE; the ACE: allowed, size 20, KEY_ALL_ACCESS, Everyone.
    const std::array<std::uint8_t, 16> acl = {2, 0, 28, 0, 1, 0, 0, 0, 0, 0, 20, 0, 0x3f, 0, 0x0f, 0};
    std::copy(acl.begin(), acl.end(), bytes.begin() + 52);
    std::copy(everyone.begin(), everyone.end(), bytes.begin() + 68);
    return bytes;
}

std::uint32_t U32In(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v |= std::uint32_t{bytes.at(at + i)} << (8 * i);
    }
    return v;
}

void PutU32In(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// The base block's checksum: the XOR of its first 127 words, never 0 or ~0.
void SetHeaderChecksum(std::vector<std::uint8_t>& file) {
    std::uint32_t checksum = 0;
    for (std::size_t at = 0; at < 0x1fc; at += 4) {
        checksum ^= U32In(file, at);
    }
    PutU32In(file, 0x1fc, checksum == 0 ? 1 : checksum == 0xffffffff ? 0xfffffffe : checksum);
}

// hivex's handles are file offsets of the cells; cell offsets stored in the hive count from the first bin.
constexpr std::size_t kFirstBin = 0x1000;

// hivex_node_get_child fails once a sibling has a broken name, which a fixture may already have: the
// children are walked, passing such names over, and whole names compared (hivex's own are cut at a NUL).
hive_node_h FixtureChild(hive_h* hive, hive_node_h parent, std::string_view name) {
    const std::unique_ptr<hive_node_h, decltype(&std::free)> children(hivex_node_children(hive, parent), &std::free);
    for (const hive_node_h* child = children.get(); child != nullptr && *child != 0; ++child) {
        const std::unique_ptr<char, decltype(&std::free)> childName(hivex_node_name(hive, *child), &std::free);
        if (childName && std::string_view(childName.get(), hivex_node_name_len(hive, *child)) == name) {
            return *child;
        }
    }
    return 0;
}

hive_node_h FixtureKey(hive_h* hive, std::string_view keyPath) {
    const std::string_view wanted = keyPath;
    hive_node_h node = hivex_root(hive);
    while (node != 0 && !keyPath.empty()) {
        const std::size_t end = keyPath.find('\\');
        node = FixtureChild(hive, node, keyPath.substr(0, end));
        keyPath = end == std::string_view::npos ? std::string_view{} : keyPath.substr(end + 1);
    }
    if (node == 0) {
        throw std::runtime_error("the fixture has no key " + std::string(wanted));
    }
    return node;
}

// The placeholder's bytes ("A" and "?" in ASCII, 4 bytes) and the name that replaces them: "A" and U+D800 in
// UTF-16LE, also 4 bytes, so no cell changes size.
constexpr std::string_view kPlaceholderName = "A?X_";
const std::vector<std::uint8_t> kUnconvertibleName = {'A', 0, 0x00, 0xd8};

// Opens the hive for writing, lets `add` put a record named by the placeholder, commits, and returns the
// record's handle.
template <typename Add>
std::size_t AddPlaceholder(const std::string& hivePath, Add add) {
    const THive hive(hivex_open(hivePath.c_str(), HIVEX_OPEN_WRITE));
    if (!hive) {
        throw std::runtime_error("hivex cannot open " + hivePath + ": " + std::strerror(errno));
    }
    const std::size_t record = add(hive.get());
    if (record == 0 || hivex_commit(hive.get(), nullptr, 0) != 0) {
        throw std::runtime_error("hivex cannot add the placeholder to " + hivePath + ": " + std::strerror(errno));
    }
    return record;
}

// The hash an "lh" subkey list keeps of a name: each UTF-16 unit upcased, h = h * 37 + unit.
std::uint32_t NameHash(const std::vector<std::uint16_t>& units) {
    std::uint32_t hash = 0;
    for (const std::uint16_t unit : units) {
        hash = hash * 37 + (unit >= 'a' && unit <= 'z' ? unit - 'a' + 'A' : unit);
    }
    return hash;
}

// Gives the entries of `list` (an "lh" list, as hivex writes, or an "ri" list of them) that point at `key`
// the hash of the key's new name, `hash`, when they hold the old one, `was`: Windows finds a subkey by its
// hash first (hivex ignores it). Returns how many it changed.
int RehashSubkeyEntry(std::vector<std::uint8_t>& file, std::uint32_t list, std::uint32_t key, std::uint32_t was,
                      std::uint32_t hash) {
    const std::size_t at = kFirstBin + list + 4;
    const std::size_t count = file.at(at + 2) | file.at(at + 3) << 8;
    const bool indexOfLists = file[at] == 'r' && file[at + 1] == 'i';
    const bool hashed = file[at] == 'l' && file[at + 1] == 'h';
    int changed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (indexOfLists) {
            changed += RehashSubkeyEntry(file, U32In(file, at + 4 + 4 * i), key, was, hash);
        } else if (hashed && U32In(file, at + 4 + 8 * i) == key && U32In(file, at + 8 + 8 * i) == was) {
            PutU32In(file, at + 8 + 8 * i, hash);
            ++changed;
        }
    }
    return changed;
}

// The UTF-16 units of a Latin-1 name, as its hash counts them.
std::vector<std::uint16_t> Latin1Units(std::string_view name) {
    std::vector<std::uint16_t> units;
    for (const char c : name) {
        units.push_back(static_cast<unsigned char>(c));
    }
    return units;
}

// Moves the entry `offset` of the list of `count` entries of `entrySize` bytes at `at` to its front; the others
// keep their order.
void ListEntryFirst(std::vector<std::uint8_t>& file, std::size_t at, std::size_t count, std::size_t entrySize,
                    std::uint32_t offset) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto entry = file.begin() + static_cast<std::ptrdiff_t>(at + entrySize * i);
        if (U32In(file, at + entrySize * i) == offset) {
            std::rotate(file.begin() + static_cast<std::ptrdiff_t>(at), entry,
                        entry + static_cast<std::ptrdiff_t>(entrySize));
            return;
        }
    }
    throw std::runtime_error("no list entry for the renamed record");
}

// Where a key's ("nk") or a value's ("vk") record keeps its name, counted from the record's start.
struct TNameField {
    char signature[3];
    std::size_t lengthAt;  // 16 bits
    std::size_t flagsAt;   // 16 bits, holding `latin1Flag` when the name is stored as Latin-1
    std::uint16_t latin1Flag;
    std::size_t nameAt;
};
constexpr TNameField kKeyName = {"nk", 0x48, 0x02, 0x20, 0x4c};
constexpr TNameField kValueName = {"vk", 0x02, 0x10, 0x01, 0x14};

// Writes `storedName` over the name of the record in the cell `cell`, a Latin-1 name of the same length;
// returns the name it had.
std::string RenameRecord(std::vector<std::uint8_t>& file, std::size_t cell, const TNameField& field,
                         std::string_view storedName) {
    const std::size_t record = cell + 4;
    const std::size_t length = file.at(record + field.lengthAt) | file.at(record + field.lengthAt + 1) << 8;
    if (file.at(record) != field.signature[0] || file.at(record + 1) != field.signature[1] ||
        (file.at(record + field.flagsAt) & field.latin1Flag) == 0 || length != storedName.size()) {
        throw std::runtime_error("the record to rename is not a Latin-1 name of " + std::to_string(storedName.size()) +
                                 " bytes");
    }
    const auto name = file.begin() + static_cast<std::ptrdiff_t>(record + field.nameAt);
    std::string old(name, name + static_cast<std::ptrdiff_t>(length));
    std::copy(storedName.begin(), storedName.end(), name);
    return old;
}

THive OpenFixture(const std::string& hivePath) {
    THive hive(hivex_open(hivePath.c_str(), 0));
    if (!hive) {
        throw std::runtime_error("hivex cannot open " + hivePath + ": " + std::strerror(errno));
    }
    return hive;
}

hive_value_h FixtureValue(hive_h* hive, hive_node_h key, std::string_view name) {
    const std::unique_ptr<hive_value_h, decltype(&std::free)> values(hivex_node_values(hive, key), &std::free);
    for (const hive_value_h* value = values.get(); value != nullptr && *value != 0; ++value) {
        const std::unique_ptr<char, decltype(&std::free)> valueName(hivex_value_key(hive, *value), &std::free);
        if (valueName && std::string_view(valueName.get(), hivex_value_key_len(hive, *value)) == name) {
            return *value;
        }
    }
    throw std::runtime_error("the fixture has no value " + std::string(name));
}

}  // namespace

void RenameKey(const std::string& hivePath, std::string_view keyPath, std::string_view storedName, TListed listed) {
    hive_node_h key = 0;
    hive_node_h parent = 0;
    {
        const THive hive = OpenFixture(hivePath);
        const std::size_t end = keyPath.rfind('\\');
        key = FixtureKey(hive.get(), keyPath);
        parent = FixtureKey(hive.get(), end == std::string_view::npos ? std::string_view{} : keyPath.substr(0, end));
    }
    std::vector<std::uint8_t> file = FileBytes(hivePath);
    const std::string old = RenameRecord(file, key, kKeyName, storedName);
    const std::uint32_t list = U32In(file, parent + 4 + 0x1c);
    const auto offset = static_cast<std::uint32_t>(key - kFirstBin);
    if (RehashSubkeyEntry(file, list, offset, NameHash(Latin1Units(old)), NameHash(Latin1Units(storedName))) != 1) {
        throw std::runtime_error("the renamed key's hash entry is not where it should be: " + hivePath);
    }
    if (listed == TListed::First) {
        const std::size_t at = kFirstBin + list + 4;
        if (file.at(at) != 'l' || (file.at(at + 1) != 'h' && file.at(at + 1) != 'f')) {
            throw std::runtime_error("the renamed key's parent has no single hashed subkey list: " + hivePath);
        }
        ListEntryFirst(file, at + 4, file.at(at + 2) | file.at(at + 3) << 8, 8, offset);
    }
    WriteFileBytes(hivePath, file);
}

void RenameValue(const std::string& hivePath, std::string_view keyPath, std::string_view valueName,
                 std::string_view storedName, TListed listed) {
    hive_node_h key = 0;
    hive_value_h value = 0;
    {
        const THive hive = OpenFixture(hivePath);
        key = FixtureKey(hive.get(), keyPath);
        value = FixtureValue(hive.get(), key, valueName);
    }
    std::vector<std::uint8_t> file = FileBytes(hivePath);
    RenameRecord(file, value, kValueName, storedName);
    if (listed == TListed::First) {
        ListEntryFirst(file, kFirstBin + U32In(file, key + 4 + 0x28) + 4, U32In(file, key + 4 + 0x24), 4,
                       static_cast<std::uint32_t>(value - kFirstBin));
    }
    WriteFileBytes(hivePath, file);
}

// hivex writes a name it is given in UTF-8 as Latin-1 (the "compressed" flag set) when it can, as UTF-16
// otherwise, and refuses one holding an encoded surrogate (EINVAL: it is not UTF-8); so the record is written
// under a placeholder of the same byte length and its name and flag are changed here.
void BreakSiblingKeyName(const std::string& hivePath, std::string_view parentKeyPath) {
    hive_node_h parent = 0;
    const std::size_t key = AddPlaceholder(hivePath, [&](hive_h* hive) {
        parent = FixtureKey(hive, parentKeyPath);
        return hivex_node_add_child(hive, parent, std::string(kPlaceholderName).c_str());
    });
    std::vector<std::uint8_t> file = FileBytes(hivePath);
    const std::size_t nk = key + 4;
    if (file.at(nk) != 'n' || file.at(nk + 1) != 'k' || file.at(nk + 0x48) != kPlaceholderName.size()) {
        throw std::runtime_error("the placeholder key is not where hivex said: " + hivePath);
    }
    file[nk + 2] &= static_cast<std::uint8_t>(~0x20);  // KEY_COMP_NAME off: the name is UTF-16
    std::copy(kUnconvertibleName.begin(), kUnconvertibleName.end(),
              file.begin() + static_cast<std::ptrdiff_t>(nk + 0x4c));
    const std::vector<std::uint16_t> placeholder(kPlaceholderName.begin(), kPlaceholderName.end());
    if (RehashSubkeyEntry(file, U32In(file, parent + 4 + 0x1c), static_cast<std::uint32_t>(key - kFirstBin),
                          NameHash(placeholder), NameHash({'A', 0xd800})) != 1) {
        throw std::runtime_error("the placeholder key's hash entry is not where it should be: " + hivePath);
    }
    WriteFileBytes(hivePath, file);
}

void BreakSiblingValueName(const std::string& hivePath, std::string_view keyPath) {
    const std::size_t value = AddPlaceholder(hivePath, [&](hive_h* hive) -> std::size_t {
        const hive_node_h key = FixtureKey(hive, keyPath);
        std::string name(kPlaceholderName);
        char data[] = {'x', 0, 0, 0};
        const hive_set_value set{name.data(), hive_t_REG_SZ, sizeof data, data};
        if (hivex_node_set_value(hive, key, &set, 0) != 0) {
            return 0;
        }
        return hivex_node_get_value(hive, key, name.c_str());
    });
    std::vector<std::uint8_t> file = FileBytes(hivePath);
    const std::size_t vk = value + 4;
    if (file.at(vk) != 'v' || file.at(vk + 1) != 'k' || file.at(vk + 2) != kPlaceholderName.size()) {
        throw std::runtime_error("the placeholder value is not where hivex said: " + hivePath);
    }
    file[vk + 0x10] &= static_cast<std::uint8_t>(~0x01);  // VALUE_COMP_NAME off: the name is UTF-16
    std::copy(kUnconvertibleName.begin(), kUnconvertibleName.end(),
              file.begin() + static_cast<std::ptrdiff_t>(vk + 0x14));
    WriteFileBytes(hivePath, file);
}

void SetSequenceNumbers(const std::string& hivePath, std::uint32_t primary, std::uint32_t secondary) {
    std::vector<std::uint8_t> file = FileBytes(hivePath);
    PutU32In(file, 0x04, primary);
    PutU32In(file, 0x08, secondary);
    SetHeaderChecksum(file);
    WriteFileBytes(hivePath, file);
}

void WriteEmptyHive(const std::string& path) {
    TBytes file(kBaseBlockSize + kBinSize);

    file.Text(0, "regf");
    file.U32(0x04, 1);  // primary and secondary sequence numbers equal: the file is consistent
    file.U32(0x08, 1);
    file.U64(0x0c, kTimestamp);
    file.U32(0x14, 1);  // version 1.5: hivex adds subkey lists of the kind that needs it
    file.U32(0x18, 5);
    file.U32(0x1c, 0);  // primary file
    file.U32(0x20, 1);  // direct memory load
    file.U32(0x24, kRootCell);
    file.U32(0x28, kBinSize);
    file.U32(0x2c, 1);

    const std::size_t bin = kBaseBlockSize;
    file.Text(bin, "hbin");
    file.U32(bin + 0x04, 0);
    file.U32(bin + 0x08, kBinSize);
    file.U64(bin + 0x14, kTimestamp);

    // The root key: a 4-byte size, then the nk record with its name stored as ASCII.
    constexpr std::string_view kRootName = "ROOT";
    constexpr std::uint32_t kNkSize = 88;  // 4 + 0x4c + 4 name bytes, rounded up to 8
    constexpr std::uint32_t kSkCell = kRootCell + kNkSize;
    const std::size_t nk = bin + kRootCell;
    file.U32(nk, static_cast<std::uint32_t>(-static_cast<std::int32_t>(kNkSize)));
    file.Text(nk + 4, "nk");
    file.U16(nk + 4 + 0x02, 0x2c);  // HIVE_ENTRY | NO_DELETE | COMP_NAME
    file.U64(nk + 4 + 0x04, kTimestamp);
    file.U32(nk + 4 + 0x10, 0xffffffff);  // no parent
    file.U32(nk + 4 + 0x1c, 0xffffffff);  // no subkey lists
    file.U32(nk + 4 + 0x20, 0xffffffff);
    file.U32(nk + 4 + 0x28, 0xffffffff);  // no value list
    file.U32(nk + 4 + 0x2c, kSkCell);
    file.U32(nk + 4 + 0x30, 0xffffffff);  // no class
    file.U16(nk + 4 + 0x48, static_cast<std::uint16_t>(kRootName.size()));
    file.Text(nk + 4 + 0x4c, kRootName);

    const std::vector<std::uint8_t> descriptor = SecurityDescriptor();
    const auto skSize = static_cast<std::uint32_t>((4 + 0x14 + descriptor.size() + 7) / 8 * 8);
    const std::size_t sk = bin + kSkCell;
    file.U32(sk, static_cast<std::uint32_t>(-static_cast<std::int32_t>(skSize)));
    file.Text(sk + 4, "sk");
    file.U32(sk + 4 + 0x04, kSkCell);  // the only sk: its own neighbour both ways
    file.U32(sk + 4 + 0x08, kSkCell);
    file.U32(sk + 4 + 0x0c, 1);
    file.U32(sk + 4 + 0x10, static_cast<std::uint32_t>(descriptor.size()));
    std::vector<std::uint8_t> bytes = file.Get();
    std::copy(descriptor.begin(), descriptor.end(), bytes.begin() + static_cast<std::ptrdiff_t>(sk + 4 + 0x14));

    // The rest of the bin is one free cell.
    const std::uint32_t freeCell = kSkCell + skSize;
    const std::uint32_t freeSize = kBinSize - freeCell;
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[bin + freeCell + i] = static_cast<std::uint8_t>(freeSize >> (8 * i));
    }

    SetHeaderChecksum(bytes);
    WriteFileBytes(path, bytes);
}

THiveBuilder::THiveBuilder(std::string path) : path_(std::move(path)) {
    WriteEmptyHive(path_);
    hive_.reset(hivex_open(path_.c_str(), HIVEX_OPEN_WRITE));
    if (!hive_) {
        throw std::runtime_error("hivex cannot open the empty hive " + path_ + ": " + std::strerror(errno));
    }
}

hive_node_h THiveBuilder::Key(std::string_view keyPath) {
    hive_node_h node = hivex_root(hive_.get());
    while (!keyPath.empty()) {
        const std::size_t end = keyPath.find('\\');
        const std::string component(keyPath.substr(0, end));
        keyPath = end == std::string_view::npos ? std::string_view{} : keyPath.substr(end + 1);
        hive_node_h child = hivex_node_get_child(hive_.get(), node, component.c_str());
        if (child == 0) {
            child = hivex_node_add_child(hive_.get(), node, component.c_str());
        }
        if (child == 0) {
            throw std::runtime_error("hivex cannot add the key " + component + ": " + std::strerror(errno));
        }
        node = child;
    }
    return node;
}

THiveBuilder& THiveBuilder::AddKey(std::string_view keyPath) {
    Key(keyPath);
    return *this;
}

THiveBuilder& THiveBuilder::Set(std::string_view keyPath, const std::string& valueName, std::uint32_t type,
                                const std::vector<std::uint8_t>& data) {
    const hive_node_h key = Key(keyPath);
    std::vector<char> bytes(data.begin(), data.end());
    std::string name = valueName;
    const hive_set_value value{name.data(), static_cast<hive_type>(type), bytes.size(), bytes.data()};
    if (hivex_node_set_value(hive_.get(), key, &value, 0) != 0) {
        throw std::runtime_error("hivex cannot set " + valueName + ": " + std::strerror(errno));
    }
    return *this;
}

void THiveBuilder::Commit() {
    if (hivex_commit(hive_.get(), nullptr, 0) != 0) {
        throw std::runtime_error("hivex cannot write " + path_ + ": " + std::strerror(errno));
    }
}

std::vector<std::uint8_t> StringData(std::u16string_view text) {
    std::vector<std::uint8_t> bytes = Utf16Bytes(text);
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

TTempFolder::TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brennow-hive-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder: " + std::string(std::strerror(errno)));
    }
    path_ = pattern;
}

TTempFolder::~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    // Read whole, in one call: the disk images the tests compare are megabytes.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}
