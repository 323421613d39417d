// Random registry data against the whole collection: every value CollectFacts reads from the registry is
// given a random type, size (0 to 1 MiB) and content, or removed, and the real Windows source must then
// fill exactly the rows a separate model of the sequence expects and raise exactly the error it expects.
//
// Seeded and reproducible. BRENNOW_ROBUSTNESS_ROUNDS and BRENNOW_ROBUSTNESS_SEED change the round count and
// the seed (the bench runs many more rounds); a failure names the seed and round, and the round alone can be
// replayed with BRENNOW_ROBUSTNESS_FIRST_ROUND=<round> BRENNOW_ROBUSTNESS_ROUNDS=1.
//
// The values belong to the machine's own CurrentVersion and Internet Explorer keys, so every value is saved
// first and put back afterwards, however the test ends short of a crash.

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fact_sheet.h"
#include "product_key.h"
#include "registry_error.h"
#include "registry_entry_points.h"
#include "registry_test_support.h"
#include "value_formatting.h"
#include "windows_fact_source.h"

namespace {

constexpr std::uint32_t kDefaultSeed = 20261215;
constexpr int kDefaultRounds = 120;
constexpr std::size_t kMaxValueSize = 1 << 20;

std::uint32_t Setting(const char* name, std::uint32_t fallback) {
    char text[32] = {};
    const DWORD length = GetEnvironmentVariableA(name, text, sizeof text);
    return length > 0 && length < sizeof text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

enum class TReadKind { String, Integer, Binary };

// Every registry value the sequence reads, with the view the read uses.
struct TValueSlot {
    std::u16string_view keyPath;
    std::u16string_view name;
    TReadKind kind;
    REGSAM view;
};
constexpr std::array<TValueSlot, 14> kSlots = {{
    {kCurrentVersionKey, u"ProductName", TReadKind::String, 0},
    {kCurrentVersionKey, u"CSDVersion", TReadKind::String, 0},
    {kCurrentVersionKey, u"BuildLabEx", TReadKind::String, 0},
    {kCurrentVersionKey, u"BuildLab", TReadKind::String, 0},
    {kCurrentVersionKey, u"CurrentVersion", TReadKind::String, 0},
    {kCurrentVersionKey, u"CurrentType", TReadKind::String, 0},
    {kCurrentVersionKey, u"InstallDate", TReadKind::Integer, 0},
    {kCurrentVersionKey, u"RegisteredOrganization", TReadKind::String, 0},
    {kCurrentVersionKey, u"RegisteredOwner", TReadKind::String, 0},
    {kCurrentVersionKey, u"SystemRoot", TReadKind::String, 0},
    {kCurrentVersionKey, u"ProductId", TReadKind::String, 0},
    {kCurrentVersionKey, u"DigitalProductId", TReadKind::Binary, KEY_WOW64_64KEY},
    {kInternetExplorerKey, u"Version", TReadKind::String, 0},
    {kInternetExplorer32Key, u"Version", TReadKind::String, 0},
}};

std::size_t SlotIndex(std::u16string_view keyPath, std::u16string_view name) {
    for (std::size_t i = 0; i < kSlots.size(); ++i) {
        if (kSlots[i].keyPath == keyPath && kSlots[i].name == name) {
            return i;
        }
    }
    ADD_FAILURE() << "no slot for " << Utf8(name);
    return 0;
}

// An open key of the machine's, for writing, created when absent and then removed again at the end.
class TWritableKey {
  public:
    TWritableKey(std::u16string_view path, REGSAM view) : path_(path), view_(view) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        status_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(path_), 0, nullptr, 0,
                                  KEY_QUERY_VALUE | KEY_SET_VALUE | view_, nullptr, &key, &disposition);
        key_.reset(key);
        created_ = status_ == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
    }
    ~TWritableKey() {
        key_.reset();
        if (created_) {
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Wide(path_), view_, 0);
        }
    }
    TWritableKey(const TWritableKey&) = delete;
    TWritableKey& operator=(const TWritableKey&) = delete;

    LSTATUS Status() const { return status_; }
    HKEY get() const { return key_.get(); }

  private:
    std::u16string path_;
    REGSAM view_;
    TRegKey key_;
    LSTATUS status_ = ERROR_SUCCESS;
    bool created_ = false;
};

// The registry values the test writes to, each saved when the test starts and put back when it ends.
class TMachineValues {
  public:
    TMachineValues() {
        for (std::size_t i = 0; i < kSlots.size(); ++i) {
            keys_[i] = KeyFor(kSlots[i]);
            if (keys_[i]->Status() != ERROR_SUCCESS) {
                status_ = keys_[i]->Status();
                return;
            }
            saved_[i] = LoadValue(keys_[i]->get(), kSlots[i].name);
        }
    }
    ~TMachineValues() {
        for (std::size_t i = 0; i < kSlots.size(); ++i) {
            if (saved_[i]) {
                EXPECT_EQ(StoreValue(keys_[i]->get(), kSlots[i].name, *saved_[i]), ERROR_SUCCESS)
                    << "putting back " << Utf8(kSlots[i].name);
            }
        }
    }
    TMachineValues(const TMachineValues&) = delete;
    TMachineValues& operator=(const TMachineValues&) = delete;

    // ERROR_ACCESS_DENIED on Windows without elevation.
    LSTATUS Status() const { return status_; }

    void Write(std::size_t slot, const TSavedValue& value) const {
        ASSERT_EQ(StoreValue(keys_[slot]->get(), kSlots[slot].name, value), ERROR_SUCCESS)
            << "writing " << Utf8(kSlots[slot].name) << ", type " << value.type << ", " << value.data.size()
            << " bytes";
        // The expectations are worked out from what was meant to be stored: it must be what is stored.
        const TSavedValue stored = LoadValue(keys_[slot]->get(), kSlots[slot].name);
        ASSERT_TRUE(stored.present == value.present && stored.type == value.type && stored.data == value.data)
            << Utf8(kSlots[slot].name) << " stored as type " << stored.type << ", " << stored.data.size()
            << " bytes, not as written";
    }

  private:
    std::shared_ptr<TWritableKey> KeyFor(const TValueSlot& slot) {
        const auto id = std::make_pair(std::u16string(slot.keyPath), slot.view);
        std::shared_ptr<TWritableKey>& key = open_[id];
        if (!key) {
            key = std::make_shared<TWritableKey>(slot.keyPath, slot.view);
        }
        return key;
    }

    std::map<std::pair<std::u16string, REGSAM>, std::shared_ptr<TWritableKey>> open_;
    std::array<std::shared_ptr<TWritableKey>, kSlots.size()> keys_;
    std::array<std::optional<TSavedValue>, kSlots.size()> saved_;
    LSTATUS status_ = ERROR_SUCCESS;
};

// Random values, weighted towards what the reads accept so that rounds get far into the sequence: about
// one value in nine of a type its read refuses.
class TValueGenerator {
  public:
    TValueGenerator(std::uint32_t seed, std::uint32_t round) : random_(Seeded(seed, round)) {}

    TSavedValue Next(TReadKind kind) {
        TSavedValue value;
        value.present = Chance(0.9);
        if (!value.present) {
            return value;
        }
        const bool fitting = Chance(kind == TReadKind::Binary ? 0.5 : 0.89);
        switch (kind) {
            case TReadKind::String:
                value.type = fitting ? (Chance(0.8) ? REG_SZ : REG_EXPAND_SZ) : OtherType({REG_SZ, REG_EXPAND_SZ});
                break;
            case TReadKind::Integer:
                value.type = fitting ? REG_DWORD : OtherType({REG_DWORD});
                break;
            case TReadKind::Binary:
                value.type = fitting ? REG_BINARY : OtherType({REG_BINARY});
                break;
        }
        const bool smallInteger = kind == TReadKind::Integer && (fitting || Chance(0.5));
        const std::size_t size = smallInteger ? SmallSize() : Size();
        value.data = value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ
                         ? TextBytes(size)
                         : RandomBytes(size);
        return value;
    }

  private:
    // Each round from the seed and its own number, so that one round can be replayed alone.
    static std::mt19937 Seeded(std::uint32_t seed, std::uint32_t round) {
        std::seed_seq sequence{seed, round};
        return std::mt19937(sequence);
    }

    bool Chance(double probability) { return std::bernoulli_distribution(probability)(random_); }
    std::uint32_t Below(std::uint32_t bound) {
        return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(random_);
    }

    // Any other type: the other known ones, the unknown ones Windows names, or any number at all.
    DWORD OtherType(std::initializer_list<DWORD> excluded) {
        static constexpr DWORD kTypes[] = {REG_NONE,      REG_SZ,
                                           REG_EXPAND_SZ, REG_BINARY,
                                           REG_DWORD,     REG_DWORD_BIG_ENDIAN,
                                           REG_MULTI_SZ,  REG_RESOURCE_LIST,
                                           REG_QWORD,     REG_FULL_RESOURCE_DESCRIPTOR};
        for (;;) {
            const DWORD type = Chance(0.1) ? static_cast<DWORD>(random_()) : kTypes[Below(std::size(kTypes))];
            if (std::find(excluded.begin(), excluded.end(), type) == excluded.end()) {
                return type;
            }
        }
    }

    // Mostly short, sometimes a page or more, now and then up to 1 MiB; every odd length can occur.
    std::size_t Size() {
        const std::uint32_t band = Below(100);
        if (band < 55) {
            return Below(65);
        }
        if (band < 85) {
            return 65 + Below(4096 - 65);
        }
        if (band < 97) {
            return 4096 + Below(65536 - 4096);
        }
        return 65536 + Below(kMaxValueSize - 65536 + 1);
    }

    // An integer's data: the 4 bytes a number takes, or fewer.
    std::size_t SmallSize() { return Chance(0.8) ? 4 : Below(5); }

    std::vector<BYTE> RandomBytes(std::size_t size) {
        std::vector<BYTE> bytes(size);
        for (BYTE& byte : bytes) {
            byte = static_cast<BYTE>(random_());
        }
        return bytes;
    }

    // UTF-16 text with blanks and NULs anywhere, characters beyond the BMP and lone surrogates, cut to
    // `size` bytes (so possibly in the middle of a unit), and often ending in a terminating NUL.
    std::vector<BYTE> TextBytes(std::size_t size) {
        std::u16string units;
        while (units.size() * 2 < size) {
            const std::uint32_t pick = Below(100);
            if (pick < 50) {
                units += static_cast<char16_t>(0x21 + Below(0x7F - 0x21));
            } else if (pick < 70) {
                units += Chance(0.3) ? u'\0' : static_cast<char16_t>(Below(33));
            } else if (pick < 80) {
                // A pair: the code point less 0x10000, split in two halves of ten bits.
                const std::uint32_t offset = Below(0x100000);
                units += static_cast<char16_t>(0xD800 + (offset >> 10));
                units += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
            } else if (pick < 95) {
                const auto unit = static_cast<char16_t>(0xA0 + Below(0xFFFF - 0xA0));
                units += unit >= 0xD800 && unit <= 0xDFFF ? u'\u00A0' : unit;
            } else {
                units += static_cast<char16_t>(0xD800 + Below(0x800));
            }
        }
        if (size >= 2 && Chance(0.5)) {
            units[size / 2 - 1] = u'\0';
        }
        std::vector<BYTE> bytes = Utf16Bytes(units);
        bytes.resize(size);
        return bytes;
    }

    std::mt19937 random_;
};

std::u16string Message(std::u16string_view pattern, std::u16string_view valueName) {
    std::u16string message(pattern);
    message.replace(message.find(u"%s"), 2, valueName);
    return message;
}

// What reading a value gives, worked out from what was written: a text, a number or bytes, or the error.
struct TReadResult {
    std::optional<std::u16string> error;
    std::u16string text;
    std::int32_t number = 0;
    std::vector<std::uint8_t> bytes;
};

TReadResult ExpectedRead(TReadKind kind, std::u16string_view name, const TSavedValue& value) {
    TReadResult result;
    if (!value.present) {
        return result;
    }
    const std::size_t size = value.data.size();
    switch (kind) {
        case TReadKind::String:
            if (size == 0) {
                return result;
            }
            if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) {
                result.error = Message(u"Invalid data type for '%s'", name);
                return result;
            }
            result.text.resize(size / 2);
            std::memcpy(result.text.data(), value.data.data(), result.text.size() * 2);
            result.text.resize(std::min(result.text.size(), result.text.find(u'\0')));
            return result;
        case TReadKind::Integer: {
            if (size > 4) {
                result.error = Message(u"Failed to get data for '%s'", name);
                return result;
            }
            if (value.type != REG_DWORD) {
                result.error = Message(u"Invalid data type for '%s'", name);
                return result;
            }
            std::uint32_t number = 0;
            for (std::size_t i = size; i-- > 0;) {
                number = number << 8 | value.data[i];
            }
            result.number = static_cast<std::int32_t>(number);
            return result;
        }
        case TReadKind::Binary:
            if (value.type == REG_BINARY) {
                result.bytes.assign(value.data.begin(), value.data.end());
            }
            return result;
    }
    return result;
}

// The facts that do not come from the registry, read once.
struct TProbes {
    std::u16string memory;
    std::u16string bootMode;
    std::u16string pcName;
};

// The sequence over the written values: which reads it makes, in which order, which rows they fill and the
// error, if any, that stops it.
struct TExpectation {
    TFactSheet sheet;
    std::optional<std::u16string> error;
    std::u16string stoppedAt;
};

TExpectation ExpectedCollection(const std::array<TSavedValue, kSlots.size()>& written, const TProbes& probes,
                                const TDateLocale& locale) {
    TExpectation expected;
    const auto read = [&](std::u16string_view keyPath, std::u16string_view name) -> std::optional<TReadResult> {
        const std::size_t slot = SlotIndex(keyPath, name);
        TReadResult result = ExpectedRead(kSlots[slot].kind, name, written[slot]);
        if (result.error) {
            expected.error = result.error;
            expected.stoppedAt = name;
            return std::nullopt;
        }
        return result;
    };
    const auto text = [&](std::u16string_view name) -> std::optional<std::u16string> {
        const std::optional<TReadResult> result = read(kCurrentVersionKey, name);
        return result ? std::optional(TrimText(result->text)) : std::nullopt;
    };
    const auto fill = [&](TFactRow row, const std::optional<std::u16string>& value) {
        if (value) {
            expected.sheet.Set(row, *value);
        }
        return value.has_value();
    };

    const std::optional<std::u16string> productName = text(u"ProductName");
    const std::optional<std::u16string> servicePack = productName ? text(u"CSDVersion") : std::nullopt;
    if (!servicePack) {
        return expected;
    }
    expected.sheet.Set(TFactRow::OperatingSystem, *productName + u" " + *servicePack);
    expected.sheet.Set(TFactRow::SystemType, u"32-Bit (x86) Edition");
    std::optional<std::u16string> build = text(u"BuildLabEx");
    if (build && build->empty()) {
        build = text(u"BuildLab");
    }
    if (!fill(TFactRow::Build, build) || !fill(TFactRow::VersionNumber, text(u"CurrentVersion")) ||
        !fill(TFactRow::ProcessorType, text(u"CurrentType"))) {
        return expected;
    }
    const std::optional<TReadResult> date = read(kCurrentVersionKey, u"InstallDate");
    if (!date) {
        return expected;
    }
    expected.sheet.Set(TFactRow::InstallationDate, TrimText(FormatInstallDate(date->number, locale)));
    if (!fill(TFactRow::RegisteredOrganization, text(u"RegisteredOrganization")) ||
        !fill(TFactRow::RegisteredOwner, text(u"RegisteredOwner")) ||
        !fill(TFactRow::WindowsFolder, text(u"SystemRoot")) || !fill(TFactRow::ProductId, text(u"ProductId"))) {
        return expected;
    }
    expected.sheet.Set(TFactRow::ProductKey,
                       TrimText(DecodeProductKey(read(kCurrentVersionKey, u"DigitalProductId")->bytes)));
    expected.sheet.Set(TFactRow::TotalPhysicalMemory, probes.memory);
    expected.sheet.Set(TFactRow::BootMode, probes.bootMode);
    std::optional<TReadResult> browser = read(kInternetExplorerKey, u"Version");
    if (browser && browser->text.empty()) {
        browser = read(kInternetExplorer32Key, u"Version");
    }
    if (!browser) {
        return expected;
    }
    expected.sheet.Set(TFactRow::BrowserVersion, browser->text);
    expected.sheet.Set(TFactRow::ComputerName, probes.pcName);
    return expected;
}

// The start of a text, as much as a failure message needs, and its length.
std::string Shown(const std::u16string& text) {
    std::string shown = "\"";
    shown += Utf8(std::u16string_view(text).substr(0, 60));
    shown += text.size() > 60 ? "...\" (" : "\" (";
    shown += std::to_string(text.size());
    shown += " units)";
    return shown;
}

std::string Describe(const std::array<TSavedValue, kSlots.size()>& written) {
    std::string text;
    for (std::size_t i = 0; i < kSlots.size(); ++i) {
        text += "\n  " + Utf8(kSlots[i].keyPath) + " " + Utf8(kSlots[i].name) + ": ";
        text += written[i].present ? "type " + std::to_string(written[i].type) + ", " +
                                         std::to_string(written[i].data.size()) + " bytes"
                                   : "absent";
    }
    return text;
}

TEST(CollectionRobustness, RandomRegistryDataNeverBreaksTheSequence) {
    const std::uint32_t seed = Setting("BRENNOW_ROBUSTNESS_SEED", kDefaultSeed);
    const std::uint32_t firstRound = Setting("BRENNOW_ROBUSTNESS_FIRST_ROUND", 0);
    const std::uint32_t rounds = Setting("BRENNOW_ROBUSTNESS_ROUNDS", kDefaultRounds);
    std::printf("seed %u, rounds %u to %u\n", seed, firstRound, firstRound + rounds - 1);

    const TMachineValues machine;
    if (machine.Status() == ERROR_ACCESS_DENIED) {
        GTEST_SKIP() << "writing HKEY_LOCAL_MACHINE needs elevation";
    }
    ASSERT_EQ(machine.Status(), ERROR_SUCCESS);

    TWindowsFactSource source;
    const TDateLocale locale = ReadUserDateLocale();
    const TMemoryProbe memory = source.GetTotalPhysicalMemory();
    const TProbes probes{FormatMemorySize(memory.ok, memory.bytes), BootTypeName(source.GetCleanBootMode()),
                         source.GetPcName()};
    // What is set up on first use stays and is no growth: the registry's cached root keys, and the thread
    // handles GoogleTest's per-thread trace stack keeps from its first SCOPED_TRACE. So one collection that
    // completes and one that raises, each under a trace, come before the handles are counted.
    for (const bool raise : {false, true}) {
        SCOPED_TRACE(raise ? "warm-up, raising" : "warm-up");
        if (raise) {
            machine.Write(0, {true, REG_BINARY, {1, 2}});
        }
        TFactSheet warmUp;
        try {
            CollectFacts(source, warmUp, locale);
        } catch (const ERegistryException&) {
        }
    }
    const DWORD handlesBefore = OpenHandleCount();

    std::map<std::string, int> outcomes;
    for (std::uint32_t round = firstRound; round < firstRound + rounds; ++round) {
        TValueGenerator generator(seed, round);
        std::array<TSavedValue, kSlots.size()> written;
        for (std::size_t i = 0; i < kSlots.size(); ++i) {
            written[i] = generator.Next(kSlots[i].kind);
            machine.Write(i, written[i]);
        }
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const TExpectation expected = ExpectedCollection(written, probes, locale);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + Describe(written));

        TFactSheet sheet;
        std::optional<std::u16string> raised;
        try {
            CollectFacts(source, sheet, locale);
        } catch (const ERegistryException& error) {
            raised = error.Message();
        }
        EXPECT_EQ(Utf8(raised.value_or(u"(none)")), Utf8(expected.error.value_or(u"(none)"))) << "the error";
        for (std::size_t row = 0; row < kFactRowCount; ++row) {
            const auto factRow = static_cast<TFactRow>(row);
            EXPECT_TRUE(sheet.Get(factRow) == expected.sheet.Get(factRow))
                << "row " << Utf8(FactRowCaption(factRow)) << ": " << Shown(sheet.Get(factRow)) << ", expected "
                << Shown(expected.sheet.Get(factRow));
        }
        if (::testing::Test::HasFailure()) {
            return;
        }
        ++outcomes[expected.error ? "stopped at " + Utf8(expected.stoppedAt) + " (" +
                                        Utf8(expected.error->substr(0, expected.error->find(u' '))) + ")"
                                  : "completed"];
    }
    EXPECT_EQ(OpenHandleCount(), handlesBefore) << "handles after " << rounds << " collections";

    for (const auto& [outcome, count] : outcomes) {
        std::printf("  %5d %s\n", count, outcome.c_str());
    }
}

}  // namespace
