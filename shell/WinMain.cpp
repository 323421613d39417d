#include <windows.h>

#include "Project1.h"
#include "dll_search.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Before anything loads a DLL by name: the controls and the shell load some when first used.
    RestrictDllSearchToSystem();
    return RunBrennow(instance, showCommand);
}
