#include "dll_search.h"

void RestrictDllSearchToSystem(TKernel32Lookup lookup) {
    // From Windows 8 (and Windows 7 with update KB2533623): the system folder only.
    using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
    const auto setDefault = FunctionCast<TSetDefaultDllDirectories>(lookup("SetDefaultDllDirectories"));
    if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return;
    }
    // From Windows XP SP1: the current folder at least goes.
    using TSetDllDirectoryW = BOOL(WINAPI*)(LPCWSTR);
    if (const auto setDllDirectory = FunctionCast<TSetDllDirectoryW>(lookup("SetDllDirectoryW"))) {
        setDllDirectory(L"");
    }
}
