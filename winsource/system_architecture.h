#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The machine's processor architecture (not this process's) by the name Windows keeps in the environment and
// in SYSTEM ("x86", "AMD64", "ARM64", "IA64", "ARM"); another number as its decimal text; nothing when the
// system does not know it.
std::optional<std::u16string> NativeArchitectureName();

// The name for a SYSTEM_INFO processor architecture number (PROCESSOR_ARCHITECTURE_*).
std::optional<std::u16string> ArchitectureName(WORD processorArchitecture);
// The name for an image machine type (IMAGE_FILE_MACHINE_*), as IsWow64Process2 gives the native one.
std::optional<std::u16string> MachineArchitectureName(USHORT machine);
