// Writes an installation for the offline tool's bench: a SOFTWARE hive of about the size asked for and a
// small SYSTEM, under VOLUME/Windows/System32/config. SOFTWARE holds a Windows 10 installation's
// CurrentVersion values and filler laid out like a real hive's bulk: COM classes under Classes\CLSID and
// installer components, with binary values of a few KiB among them.

#include <hivex.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "hive_file.h"
#include "installation_fixtures.h"

namespace {

// Children per key at most: hivex copies a key's subkey list whenever it adds a child and leaves the old
// copy as free space, so a wide key would fill the file with dead lists.
constexpr std::size_t kFanOut = 32;
// Bytes a key and a value take beside their names and data, with the space hivex leaves behind (the
// subkey lists it replaced), measured on the hives this writes.
constexpr std::size_t kKeyBytes = 260;
constexpr std::size_t kValueBytes = 32;

struct TValue {
    std::string name;
    hive_type type;
    std::vector<char> data;
};

std::vector<char> Chars(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::vector<char> Text(const std::string& ascii) {
    return Chars(StringData(std::u16string(ascii.begin(), ascii.end())));
}

class TFiller {
  public:
    explicit TFiller(const std::string& path) : hive_(hivex_open(path.c_str(), HIVEX_OPEN_WRITE)) {
        if (!hive_) {
            throw std::runtime_error("hivex cannot open " + path + ": " + std::strerror(errno));
        }
    }

    // Adds filler until the hive is about `bytes` long; returns the count of keys added.
    std::size_t Fill(std::size_t bytes) {
        TTree classes{Key(hivex_root(hive_.get()), "Classes\\CLSID")};
        TTree components{Key(hivex_root(hive_.get()),
                             "Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Components")};
        std::size_t units = 0;
        while (written_ < bytes) {
            AddClass(Group(classes, units), units);
            AddComponent(Group(components, units), units);
            ++units;
        }
        return keys_;
    }

    void Commit(const std::string& path) {
        if (hivex_commit(hive_.get(), path.c_str(), 0) != 0) {
            throw std::runtime_error("hivex cannot write " + path + ": " + std::strerror(errno));
        }
    }

  private:
    hive_node_h Add(hive_node_h parent, const std::string& name) {
        const hive_node_h child = hivex_node_add_child(hive_.get(), parent, name.c_str());
        if (child == 0) {
            throw std::runtime_error("hivex cannot add the key " + name + ": " + std::strerror(errno));
        }
        written_ += kKeyBytes + name.size();
        ++keys_;
        return child;
    }

    hive_node_h Child(hive_node_h parent, const std::string& name) {
        const hive_node_h child = hivex_node_get_child(hive_.get(), parent, name.c_str());
        return child != 0 ? child : Add(parent, name);
    }

    hive_node_h Key(hive_node_h node, const std::string& path) {
        std::size_t start = 0;
        while (start <= path.size()) {
            const std::size_t end = std::min(path.find('\\', start), path.size());
            node = Child(node, path.substr(start, end - start));
            start = end + 1;
        }
        return node;
    }

    // Real hives hold tens of thousands of classes in one key; here they are spread over two levels of
    // groups of kFanOut keys (see there), named like the GUIDs' first digits.
    struct TTree {
        hive_node_h root;
        hive_node_h outer = 0;
        hive_node_h inner = 0;
    };

    hive_node_h Group(TTree& tree, std::size_t unit) {
        if (unit % (kFanOut * kFanOut) == 0) {
            tree.outer = Add(tree.root, HexNumber(unit / (kFanOut * kFanOut)));
        }
        if (unit % kFanOut == 0) {
            tree.inner = Add(tree.outer, HexNumber(unit / kFanOut % kFanOut));
        }
        return tree.inner;
    }

    static std::string HexNumber(std::size_t number) {
        char text[24];
        std::snprintf(text, sizeof text, "%02zx", number);
        return text;
    }

    void Set(hive_node_h key, std::vector<TValue> values) {
        std::vector<hive_set_value> set;
        for (TValue& value : values) {
            set.push_back({value.name.data(), value.type, value.data.size(), value.data.data()});
            written_ += kValueBytes + value.name.size() + value.data.size();
        }
        if (hivex_node_set_values(hive_.get(), key, set.size(), set.data(), 0) != 0) {
            throw std::runtime_error(std::string("hivex cannot set values: ") + std::strerror(errno));
        }
    }

    std::string Hex(std::size_t digits) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string text;
        for (std::size_t i = 0; i < digits; ++i) {
            text += kDigits[random_() % 16];
        }
        return text;
    }

    std::vector<char> Blob(std::size_t size) {
        std::vector<char> data(size);
        for (char& byte : data) {
            byte = static_cast<char>(random_());
        }
        return data;
    }

    void AddClass(hive_node_h group, std::size_t unit) {
        std::string guid = "{";
        for (const std::size_t digits : {8, 4, 4, 4, 12}) {
            guid += Hex(digits);
            guid += '-';
        }
        guid.back() = '}';
        const std::string number = std::to_string(unit);
        const hive_node_h key = Add(group, guid);
        Set(key, {{"", hive_t_REG_SZ, Text("Brennow Bench Class " + number)},
                  {"AppID", hive_t_REG_SZ, Text(guid)},
                  {"Settings", hive_t_REG_BINARY, Blob(64 + random_() % 1024)}});
        Set(Add(key, "InprocServer32"),
            {{"", hive_t_REG_EXPAND_SZ, Text("%SystemRoot%\\System32\\benchclass" + number + ".dll")},
             {"ThreadingModel", hive_t_REG_SZ, Text("Both")}});
    }

    void AddComponent(hive_node_h group, std::size_t unit) {
        Set(Add(group, Hex(32)), {{Hex(32), hive_t_REG_SZ,
                                   Text("C:\\Program Files\\Brennow Bench\\Product " + std::to_string(unit % 97) +
                                        "\\bin\\component" + std::to_string(unit) + ".dll")}});
    }

    THive hive_;
    std::mt19937 random_{17};
    std::size_t written_ = 0;
    std::size_t keys_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_software_hive VOLUME MEGABYTES\n");
        return 3;
    }
    try {
        const std::string volume = argv[1];
        const std::size_t megabytes = std::strtoul(argv[2], nullptr, 10);
        const THivePaths hives = WriteInstallation(volume, Windows10Installation());
        TFiller filler(hives.software);
        const std::size_t keys = filler.Fill(megabytes << 20);
        filler.Commit(hives.software);
        std::printf("%s: %ju bytes, %zu keys added\n", hives.software.c_str(),
                    static_cast<std::uintmax_t>(std::filesystem::file_size(hives.software)), keys);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_software_hive: %s\n", error.what());
        return 1;
    }
}
