#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll_search.h"
#include "registry_entry_points.h"
#include "utf8_text.h"
#include "wide_text.h"
#include "win_handles.h"

// A user runs a program from a downloads folder where a DLL with a system DLL's name has been planted beside it.
// brennow.exe's first act, RestrictDllSearchToSystem, takes the program's folder out of the search for DLLs loaded by
// name.
//
// Why not plant a DLL beside brennow.exe itself: the DLL the controls load by name is uxtheme.dll, and under Wine
// its own user32 and comctl32 load it themselves, while a program that imports them starts or when it makes its
// first window, without regard to the process's DLL directories (measured: a planted uxtheme.dll is loaded so even
// after the restriction, while the same program's own LoadLibraryW of it gets the system's). So that test would
// prove nothing here. Instead the witness program (kernel32 only) makes the very call brennow.exe makes first and
// then loads the DLL by name itself, on the real loader; the second test covers the systems without the newer call.

namespace {

constexpr DWORD kWaitMs = 30000;
constexpr wchar_t kWitness[] = L"dll_search_witness.exe";
constexpr wchar_t kPlanted[] = L"uxtheme.dll";

// Wine prefers its own builtin DLLs to a native one found beside a program. This per-program override, which
// Windows ignores, makes Wine look for a native uxtheme.dll along the DLL search path first, as Windows does.
constexpr wchar_t kWitnessOverrides[] = L"Software\\Wine\\AppDefaults\\dll_search_witness.exe";

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder holding the witness program and the planted DLL; removed at the end, like the override.
class TDownloadsFolder {
  public:
    TDownloadsFolder() {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        folder_ = std::wstring(base) + L"brennow-downloads-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        EXPECT_TRUE(CopyFileW(BRENNOW_PLANTED_DLL, Path(kPlanted).c_str(), FALSE));
        EXPECT_TRUE(CopyFileW(BRENNOW_WITNESS_EXE, Path(kWitness).c_str(), FALSE));

        RegDeleteTreeW(HKEY_CURRENT_USER, kWitnessOverrides);
        HKEY key = nullptr;
        std::wstring overrides = std::wstring(kWitnessOverrides) + L"\\DllOverrides";
        EXPECT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, overrides.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        const TRegKey owned(key);
        constexpr wchar_t kNativeFirst[] = L"native,builtin";
        EXPECT_EQ(RegSetValueExW(key, L"uxtheme", 0, REG_SZ, reinterpret_cast<const BYTE*>(kNativeFirst),
                                 sizeof(kNativeFirst)),
                  ERROR_SUCCESS);
    }
    ~TDownloadsFolder() {
        RegDeleteTreeW(HKEY_CURRENT_USER, kWitnessOverrides);
        DeleteFileW(Marker().c_str());
        DeleteFileW(Path(kPlanted).c_str());
        DeleteFileW(Path(kWitness).c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    TDownloadsFolder(const TDownloadsFolder&) = delete;
    TDownloadsFolder& operator=(const TDownloadsFolder&) = delete;

    std::wstring Path(const wchar_t* name) const { return folder_ + L"\\" + name; }
    std::wstring Marker() const { return Path(kPlanted) + L".loaded"; }

    // Runs the witness from another folder (as from a shortcut) and tells whether the planted DLL was loaded.
    bool PlantedDllLoadedBy(const std::wstring& arguments, DWORD& exitCode) const {
        DeleteFileW(Marker().c_str());
        std::wstring commandLine = L"\"" + Path(kWitness) + L"\" " + arguments;
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        exitCode = 99;
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, system, &startup,
                            &process)) {
            ADD_FAILURE() << "cannot start the witness, error " << GetLastError();
            return false;
        }
        CloseHandle(process.hThread);
        const TKernelHandle owned(process.hProcess);
        EXPECT_EQ(WaitForSingleObject(process.hProcess, kWaitMs), WAIT_OBJECT_0);
        GetExitCodeProcess(process.hProcess, &exitCode);
        return Exists(Marker());
    }

  private:
    std::wstring folder_;
};

TEST(DllSearchTest, ADllPlantedBesideAProgramIsLoadedUnlessTheProgramRestrictsTheSearch) {
    const TDownloadsFolder downloads;
    DWORD exitCode = 99;
    // Without the restriction the planted DLL is found first (and refuses to load): the planting is real here.
    EXPECT_TRUE(downloads.PlantedDllLoadedBy(kPlanted, exitCode));
    EXPECT_EQ(exitCode, 1u) << "the load succeeded";

    EXPECT_FALSE(downloads.PlantedDllLoadedBy(std::wstring(L"--restrict ") + kPlanted, exitCode));
    EXPECT_EQ(exitCode, 0u) << "the system's uxtheme.dll was not loaded";
}

// What RestrictDllSearchToSystem calls, on systems that have both, one or none of the two functions.
struct TDllSearchCalls {
    bool hasSetDefault = true;
    bool setDefaultSucceeds = true;
    bool hasSetDllDirectory = true;
    std::vector<std::string> calls;
};
TDllSearchCalls* fakeSystem = nullptr;

BOOL WINAPI FakeSetDefaultDllDirectories(DWORD flags) {
    fakeSystem->calls.push_back("SetDefaultDllDirectories(" + std::to_string(flags) + ")");
    return fakeSystem->setDefaultSucceeds;
}

BOOL WINAPI FakeSetDllDirectoryW(LPCWSTR folder) {
    fakeSystem->calls.push_back(folder == nullptr ? "SetDllDirectoryW(null)"
                                                  : "SetDllDirectoryW(\"" + Utf8FromUtf16(FromWide(folder)) + "\")");
    return TRUE;
}

FARPROC FakeKernel32(const char* name) {
    if (fakeSystem->hasSetDefault && std::string(name) == "SetDefaultDllDirectories") {
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(FakeSetDefaultDllDirectories));
    }
    if (fakeSystem->hasSetDllDirectory && std::string(name) == "SetDllDirectoryW") {
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(FakeSetDllDirectoryW));
    }
    return nullptr;
}

TEST(DllSearchTest, TheNewestRestrictionTheSystemHasIsUsed) {
    const std::string systemFolderOnly =
        "SetDefaultDllDirectories(" + std::to_string(LOAD_LIBRARY_SEARCH_SYSTEM32) + ")";
    const std::string noCurrentFolder = "SetDllDirectoryW(\"\")";
    struct TCase {
        const char* system;
        TDllSearchCalls state;
        std::vector<std::string> calls;
    };
    const TCase cases[] = {
        {"Windows 8 and later", {true, true, true, {}}, {systemFolderOnly}},
        {"refusing the newer call", {true, false, true, {}}, {systemFolderOnly, noCurrentFolder}},
        {"Windows XP SP1 to 7", {false, false, true, {}}, {noCurrentFolder}},
        {"Windows 2000", {false, false, false, {}}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.system);
        TDllSearchCalls state = c.state;
        fakeSystem = &state;
        RestrictDllSearchToSystem(FakeKernel32);
        fakeSystem = nullptr;
        EXPECT_EQ(state.calls, c.calls);
    }
}

}  // namespace
