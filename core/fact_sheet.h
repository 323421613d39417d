#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "product_key.h"
#include "value_formatting.h"

// The fifteen facts, in display order (top to bottom of the window).
enum class TFactRow : std::uint8_t {
    OperatingSystem,
    SystemType,
    TotalPhysicalMemory,
    ProductId,
    ProductKey,
    Build,
    VersionNumber,
    ProcessorType,
    InstallationDate,
    WindowsFolder,
    RegisteredOrganization,
    RegisteredOwner,
    BootMode,
    BrowserVersion,
    ComputerName,
};

inline constexpr std::size_t kFactRowCount = 15;

// The caption the window shows beside the row's value.
std::u16string_view FactRowCaption(TFactRow row);

// One text per row, all empty at first. Rows are filled in place so that a sequence that stops early
// leaves the rows it already wrote.
class TFactSheet {
  public:
    const std::u16string& Get(TFactRow row) const { return values_[Index(row)]; }
    void Set(TFactRow row, std::u16string value) {
        values_[Index(row)] = std::move(value);
        written_.set(Index(row));
    }
    // Whether the row was written, even with the empty text.
    bool Has(TFactRow row) const { return written_.test(Index(row)); }

  private:
    static std::size_t Index(TFactRow row) { return static_cast<std::size_t>(row); }

    std::array<std::u16string, kFactRowCount> values_;
    std::bitset<kFactRowCount> written_;
};

// A registry root key, passed through as the HKEY's value so that this layer needs no Windows header.
using TRegistryRoot = std::uintptr_t;
// HKEY_LOCAL_MACHINE's documented value; every read of the sequence uses this root.
inline constexpr TRegistryRoot kLocalMachine = 0x80000002u;

struct TMemoryProbe {
    bool ok = false;
    std::uint64_t bytes = 0;
};

// What the sequence needs from the platform. Registry reads raise ERegistryException on bad data; an
// absent key or value is never an error (empty text, 0, no bytes).
class TFactSource {
  public:
    virtual ~TFactSource() = default;

    virtual std::u16string ReadRegString(TRegistryRoot root, std::u16string_view keyPath,
                                         std::u16string_view valueName) = 0;
    virtual std::int32_t ReadRegInteger(TRegistryRoot root, std::u16string_view keyPath,
                                        std::u16string_view valueName) = 0;
    virtual std::vector<std::uint8_t> ReadDigitalProductId() = 0;
    virtual TMemoryProbe GetTotalPhysicalMemory() = 0;
    virtual int GetCleanBootMode() = 0;
    virtual std::u16string GetPcName() = 0;

    // Beyond the window's six, for the reports. The machine's processor architecture by the name Windows stores
    // ("x86", "AMD64", "ARM64", ...); nothing when it is not known. Raises ERegistryException on bad data.
    virtual std::optional<std::u16string> ProcessorArchitecture() { return std::nullopt; }
    // The rows this source has no value for at all (a running machine's memory, read from files).
    virtual std::span<const TFactRow> RowsWithoutValue() const { return {}; }
    // One line each (UTF-8) about the state of what was read, such as a file whose latest changes were not
    // applied.
    virtual std::vector<std::string> Warnings() const { return {}; }
    // The size of the value's data when the value is stored (0: stored without data); nothing when it is not:
    // the reports tell an absent value from an empty one. A source that cannot tell answers kSizeNotKnown.
    static constexpr std::size_t kSizeNotKnown = SIZE_MAX;
    virtual std::optional<std::size_t> RegValueSize(TRegistryRoot /*root*/, std::u16string_view /*keyPath*/,
                                                    std::u16string_view /*valueName*/) {
        return kSizeNotKnown;
    }
    // The computer's name as the reports give it: nothing when this source has none.
    virtual std::optional<std::u16string> ComputerName() { return GetPcName(); }
};

inline constexpr std::u16string_view kCurrentVersionKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
inline constexpr std::u16string_view kInternetExplorerKey = u"Software\\Microsoft\\Internet Explorer";
inline constexpr std::u16string_view kInternetExplorer32Key = u"Software\\Wow6432Node\\Microsoft\\Internet Explorer";

// How the product key's bytes become its text: the window reads them in the older layout whatever they declare.
using TProductKeyDecoder = std::u16string (*)(std::span<const std::uint8_t> digitalProductId);

// How the reading of a row takes a value that is not stored: as the window does (the empty text, the number 0,
// no key bytes), or as no value at all, which the reports show as null.
enum class TAbsentValue : std::uint8_t { AsEmpty, AsNothing };

// The numbers behind three rows' texts, as read, for the reports' machine form.
struct TFactNumbers {
    std::optional<std::uint32_t> installDate;  // seconds since 1970, UTC
    std::optional<std::uint64_t> memoryBytes;
    std::optional<int> bootMode;  // 0 normal, 1 safe mode, 2 safe mode with networking
};

// What reading a row needs: the source, the rules for its texts, the list that takes a note about what was found
// (a key that is not stored), one line each, and where the numbers read go.
struct TFactReading {
    TFactSource& source;
    const TDateLocale& locale;
    TProductKeyDecoder decodeKey = DecodeProductKey;
    TAbsentValue absent = TAbsentValue::AsEmpty;
    std::vector<std::string>* notes = nullptr;
    TFactNumbers* numbers = nullptr;

    // A value under CurrentVersion, trimmed; nothing when it is not stored and absent values are nothing (a number
    // stored without data is none either).
    std::optional<std::u16string> Text(std::u16string_view valueName) const;
    std::optional<std::int32_t> Integer(std::u16string_view valueName) const;
    // A text value of any key, as stored (not trimmed); nothing as for Text.
    std::optional<std::u16string> Stored(std::u16string_view keyPath, std::u16string_view valueName) const;
    void Note(std::string note) const;
};

// The first value that holds a text; else the second as it is (empty or absent), or the first when the second is
// absent. `readSecond` is called only when needed.
template <typename TReadSecond>
std::optional<std::u16string> FirstNonEmpty(std::optional<std::u16string> first, TReadSecond readSecond) {
    if (first && !first->empty()) {
        return first;
    }
    std::optional<std::u16string> second = readSecond();
    return second ? second : first;
}

// How one fact's value is read. Nothing: no value (only when absent values are nothing). Raises what the source
// raises.
using TFactRead = std::optional<std::u16string> (*)(const TFactReading& reading);

// One row of the collection.
struct TFactStep {
    TFactRow row;
    TFactRead read;
};

// The fifteen rows in the order they are read.
std::span<const TFactStep> FactSteps();

// Reads every fact through `source` in the fixed order, writing each row as soon as it is complete.
// Catches nothing: an error from the source ends the run and reaches the caller; rows written stay.
void CollectFacts(TFactSource& source, TFactSheet& sheet, const TDateLocale& locale,
                  TProductKeyDecoder decodeKey = DecodeProductKey);
