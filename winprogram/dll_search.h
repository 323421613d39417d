#pragma once

#include <windows.h>

#include "optional_function.h"

// Takes the program's own folder and the current folder out of the search for DLLs loaded by name, so that a
// DLL planted beside the program (in a downloads folder, say) is never loaded in place of the system's.
// Call first thing, before anything loads a DLL by name. `lookup` finds kernel32's functions (tests stand in for
// older systems that lack them).
using TKernel32Lookup = FARPROC (*)(const char* name);
void RestrictDllSearchToSystem(TKernel32Lookup lookup = Kernel32Function);
