// CollectFacts with the real Windows source, repeated in-process:
//
//   bench_collection [RUNS]
//
// Prints the median time per collection and what one collection asks of the system: the calls of the six
// source operations (a counting decorator) and the Win32 calls behind them, counted by patching this
// executable's import table, so every registry call the read functions make is seen, whichever path runs.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fact_sheet.h"
#include "windows_fact_source.h"

namespace {

struct TWin32Counts {
    int regOpenKeyEx = 0;
    int regQueryValueEx = 0;
    int regCloseKey = 0;
    int globalMemoryStatusEx = 0;
    int getSystemMetrics = 0;
    int getComputerName = 0;

    // Registry sums only the three registry fields; the memory, metrics and computer-name counts
    // are printed apart.
    int Registry() const { return regOpenKeyEx + regQueryValueEx + regCloseKey; }
};
// The tallies are global because the counting wrappers are plain WINAPI functions with no context
// argument to carry them.
TWin32Counts gCounts;

// PatchImport fills each pointer with the address its import slot held before patching, and each
// wrapper forwards through it.
decltype(&RegOpenKeyExW) gRegOpenKeyExW;
decltype(&RegQueryValueExW) gRegQueryValueExW;
decltype(&RegCloseKey) gRegCloseKey;
decltype(&GlobalMemoryStatusEx) gGlobalMemoryStatusEx;
decltype(&GetSystemMetrics) gGetSystemMetrics;
decltype(&GetComputerNameW) gGetComputerNameW;

// Each wrapper increments its counter and passes every argument through unchanged, so callers get
// the real call's result.
LSTATUS WINAPI CountedRegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    ++gCounts.regOpenKeyEx;
    return gRegOpenKeyExW(key, subKey, options, access, result);
}
LSTATUS WINAPI CountedRegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                       LPDWORD size) {
    ++gCounts.regQueryValueEx;
    return gRegQueryValueExW(key, name, reserved, type, data, size);
}
LSTATUS WINAPI CountedRegCloseKey(HKEY key) {
    ++gCounts.regCloseKey;
    return gRegCloseKey(key);
}
BOOL WINAPI CountedGlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
    ++gCounts.globalMemoryStatusEx;
    return gGlobalMemoryStatusEx(status);
}
int WINAPI CountedGetSystemMetrics(int index) {
    ++gCounts.getSystemMetrics;
    return gGetSystemMetrics(index);
}
BOOL WINAPI CountedGetComputerNameW(LPWSTR buffer, LPDWORD size) {
    ++gCounts.getComputerName;
    return gGetComputerNameW(buffer, size);
}

// One patch request: the module and function to match, where to keep the replaced address, and the
// wrapper to install.
struct TImport {
    const char* dll;
    const char* function;
    void** original;
    void* counted;
};

// The template makes the saved pointer and the wrapper share one function type T, checked at
// compile time, before both are erased to void pointers.
template <typename T>
TImport Hook(const char* dll, const char* function, T& original, T counted) {
    return {dll, function, reinterpret_cast<void**>(&original), reinterpret_cast<void*>(counted)};
}

// Calls to each import of this executable, the import's name and its slot in the import address table.
template <typename Visit>
void ForEachImport(Visit visit) {
    // GetModuleHandleW(nullptr) gives this executable's base, so only its own import table is
    // walked; calls made from inside other DLLs go through their own tables.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The descriptor array ends with an entry whose Name is zero.
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); module->Name != 0;
         ++module) {
        const char* dll = reinterpret_cast<const char*>(base + module->Name);
        // OriginalFirstThunk still holds the names after loading, while FirstThunk is the address
        // table the loader filled; the two are walked in step, entry for entry.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // Imports by ordinal carry no name, so they are skipped and can be neither patched nor
            // listed.
            if (!IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                visit(dll, reinterpret_cast<const char*>(byName->Name), slots->u1.Function);
            }
        }
    }
}

// DLL names are compared without case and function names exactly; every matching slot is patched,
// and false means none matched.
bool PatchImport(const TImport& import) {
    bool patched = false;
    ForEachImport([&](const char* dll, const char* function, ULONG_PTR& slot) {
        if (lstrcmpiA(dll, import.dll) == 0 && std::strcmp(function, import.function) == 0) {
            DWORD protection = 0;
            // Import slots may sit in read-only pages, so the slot is made writable, the old
            // address saved, the wrapper written, and the old protection put back.
            VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &protection);
            *import.original = reinterpret_cast<void*>(slot);
            slot = reinterpret_cast<ULONG_PTR>(import.counted);
            VirtualProtect(&slot, sizeof slot, protection, &protection);
            patched = true;
        }
    });
    return patched;
}

// The six operations, counted on their way to the real source.
class TCountingSource final : public TFactSource {
  public:
    // Only a reference is kept: the inner source must outlive this decorator.
    explicit TCountingSource(TFactSource& inner) : inner_(inner) {}

    int strings = 0;
    int integers = 0;
    int productIds = 0;
    // probes counts three operations together: memory, clean-boot mode and PC name.
    int probes = 0;

    std::u16string ReadRegString(TRegistryRoot root, std::u16string_view keyPath,
                                 std::u16string_view valueName) override {
        ++strings;
        return inner_.ReadRegString(root, keyPath, valueName);
    }
    std::int32_t ReadRegInteger(TRegistryRoot root, std::u16string_view keyPath,
                                std::u16string_view valueName) override {
        ++integers;
        return inner_.ReadRegInteger(root, keyPath, valueName);
    }
    std::vector<std::uint8_t> ReadDigitalProductId() override {
        ++productIds;
        return inner_.ReadDigitalProductId();
    }
    TMemoryProbe GetTotalPhysicalMemory() override {
        ++probes;
        return inner_.GetTotalPhysicalMemory();
    }
    int GetCleanBootMode() override {
        ++probes;
        return inner_.GetCleanBootMode();
    }
    std::u16string GetPcName() override {
        ++probes;
        return inner_.GetPcName();
    }

  private:
    TFactSource& inner_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // _wtoi gives 0 for text that is not a number, so such an argument ends at the usage message;
    // with no argument, 1000 runs.
    const int runs = argc > 1 ? _wtoi(argv[1]) : 1000;
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_collection [RUNS]\n");
        return 2;
    }

    const TImport imports[] = {
        Hook("advapi32.dll", "RegOpenKeyExW", gRegOpenKeyExW, CountedRegOpenKeyExW),
        Hook("advapi32.dll", "RegQueryValueExW", gRegQueryValueExW, CountedRegQueryValueExW),
        Hook("advapi32.dll", "RegCloseKey", gRegCloseKey, CountedRegCloseKey),
        Hook("kernel32.dll", "GlobalMemoryStatusEx", gGlobalMemoryStatusEx, CountedGlobalMemoryStatusEx),
        Hook("user32.dll", "GetSystemMetrics", gGetSystemMetrics, CountedGetSystemMetrics),
        Hook("kernel32.dll", "GetComputerNameW", gGetComputerNameW, CountedGetComputerNameW),
    };
    for (const TImport& import : imports) {
        // Any import that is not found stops the bench, since its count would otherwise read zero
        // without being watched.
        if (!PatchImport(import)) {
            std::fprintf(stderr, "bench_collection: %s!%s is not imported\n", import.dll, import.function);
            return 1;
        }
    }
    // Any other registry function the reads might call would be imported too, and uncounted: name them all.
    std::string registryImports;
    // The loop lists every advapi32 import by name, so a registry function other than the three
    // counted ones would show up here.
    ForEachImport([&](const char* dll, const char* function, ULONG_PTR&) {
        if (lstrcmpiA(dll, "advapi32.dll") == 0) {
            registryImports += registryImports.empty() ? "" : ", ";
            registryImports += function;
        }
    });
    std::printf("advapi32 imports of this executable: %s\n", registryImports.c_str());

    const TDateLocale locale = ReadUserDateLocale();
    TWindowsFactSource windowsSource;
    TCountingSource source(windowsSource);

    // The reset comes after ReadUserDateLocale, so the counts cover CollectFacts alone.
    gCounts = {};
    TFactSheet sheet;
    CollectFacts(source, sheet, locale);
    const TWin32Counts once = gCounts;
    std::printf(
        "one collection: %d ReadRegString, %d ReadRegInteger, %d ReadDigitalProductId, %d probes;\n"
        "  %d registry calls (RegOpenKeyExW %d, RegQueryValueExW %d, RegCloseKey %d), "
        "GlobalMemoryStatusEx %d, GetSystemMetrics %d, GetComputerNameW %d\n",
        source.strings, source.integers, source.productIds, source.probes, once.Registry(), once.regOpenKeyEx,
        once.regQueryValueEx, once.regCloseKey, once.globalMemoryStatusEx, once.getSystemMetrics, once.getComputerName);
    // On Windows, wchar_t is 16-bit UTF-16 like char16_t, which is why the casts let %ls print the
    // sheet.
    for (std::size_t row = 0; row < kFactRowCount; ++row) {
        const std::u16string& value = sheet.Get(static_cast<TFactRow>(row));
        std::printf(
            "  %-20ls %ls\n",
            reinterpret_cast<const wchar_t*>(std::u16string(FactRowCaption(static_cast<TFactRow>(row))).c_str()),
            reinterpret_cast<const wchar_t*>(value.c_str()));
    }

    // Warm-up and timed runs bypass the counting decorator, but they still go through the patched
    // slots, so every Win32 call pays one increment and one extra indirect call.
    for (int warmUp = 0; warmUp < 20; ++warmUp) {
        TFactSheet discarded;
        CollectFacts(windowsSource, discarded, locale);
    }
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        // Each run gets a new sheet, so every collection starts from an empty one.
        TFactSheet fresh;
        const double start = NowMs();
        CollectFacts(windowsSource, fresh, locale);
        times.push_back(NowMs() - start);
    }
    const double median = Median(times);
    // Percentile rounds to an index: with 1000 runs, 0.1 gives 0.1 × 999 + 0.5 = 100.4, which
    // becomes element 100 of the sorted times.
    std::printf("per collection over %d runs: median %.3f ms, 10th percentile %.3f ms, 90th percentile %.3f ms\n", runs,
                median, Percentile(times, 0.1), Percentile(times, 0.9));

    std::vector<double> localeTimes;
    // The locale read is timed separately over 100 reads, because it happens once per start and
    // not inside CollectFacts.
    for (int run = 0; run < 100; ++run) {
        const double start = NowMs();
        const TDateLocale fresh = ReadUserDateLocale();
        localeTimes.push_back(NowMs() - start);
    }
    std::printf("ReadUserDateLocale (once per start, outside the collection): median %.3f ms\n", Median(localeTimes));

    // Format takes doubles, so runs and Registry() are converted and printed with %.0f; the figure
    // passes when the median is at most 5 ms.
    PrintFigure("collection",
                Format("median %.3f ms per CollectFacts over %.0f runs", median, runs) +
                    Format(", %.0f registry calls each", once.Registry()),
                "<= 5 ms", median <= 5.0);
    return 0;
}
