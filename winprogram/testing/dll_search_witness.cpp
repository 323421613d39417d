// dll_search_witness [--restrict] NAME: loads the DLL NAME by name, after restricting the DLL search as brennow.exe
// does at start when --restrict is given. Exit status 0 when the load succeeded, 1 when it failed, 2 wrong usage.

#include <windows.h>

#include <cwchar>

#include "dll_search.h"

int wmain(int argc, wchar_t** argv) {
    const bool restrict = argc == 3 && std::wcscmp(argv[1], L"--restrict") == 0;
    if (argc != 2 && !restrict) {
        return 2;
    }
    if (restrict) {
        RestrictDllSearchToSystem();
    }
    return LoadLibraryW(argv[argc - 1]) != nullptr ? 0 : 1;
}
