#include "system_architecture.h"

#include <array>
#include <string_view>

#include "optional_function.h"

namespace {

struct TArchitecture {
    WORD processorArchitecture;
    USHORT machine;
    std::u16string_view name;
};

// The names are those of PROCESSOR_ARCHITECTURE in the environment of a native process.
constexpr std::array<TArchitecture, 5> kArchitectures = {{
    {PROCESSOR_ARCHITECTURE_INTEL, IMAGE_FILE_MACHINE_I386, u"x86"},
    {PROCESSOR_ARCHITECTURE_AMD64, IMAGE_FILE_MACHINE_AMD64, u"AMD64"},
    {PROCESSOR_ARCHITECTURE_ARM64, IMAGE_FILE_MACHINE_ARM64, u"ARM64"},
    {PROCESSOR_ARCHITECTURE_IA64, IMAGE_FILE_MACHINE_IA64, u"IA64"},
    {PROCESSOR_ARCHITECTURE_ARM, IMAGE_FILE_MACHINE_ARMNT, u"ARM"},
}};

std::u16string Decimal(unsigned number) {
    const std::string digits = std::to_string(number);
    return {digits.begin(), digits.end()};
}

// The name the table gives `value` in the column `field`; nothing for `unknown`, the number for any other.
template <typename T>
std::optional<std::u16string> NameIn(T TArchitecture::*field, T value, T unknown) {
    for (const TArchitecture& known : kArchitectures) {
        if (known.*field == value) {
            return std::u16string(known.name);
        }
    }
    if (value == unknown) {
        return std::nullopt;
    }
    return Decimal(value);
}

}  // namespace

std::optional<std::u16string> ArchitectureName(WORD processorArchitecture) {
    return NameIn<WORD>(&TArchitecture::processorArchitecture, processorArchitecture, PROCESSOR_ARCHITECTURE_UNKNOWN);
}

std::optional<std::u16string> MachineArchitectureName(USHORT machine) {
    return NameIn<USHORT>(&TArchitecture::machine, machine, IMAGE_FILE_MACHINE_UNKNOWN);
}

std::optional<std::u16string> NativeArchitectureName() {
    // Windows 10 1511 and later: an x86 process emulated on ARM64 learns the machine only from this call;
    // GetNativeSystemInfo would answer for its emulated world.
    using TIsWow64Process2 = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    if (const auto isWow64Process2 = OptionalKernel32Function<TIsWow64Process2>("IsWow64Process2")) {
        USHORT process = IMAGE_FILE_MACHINE_UNKNOWN;
        USHORT native = IMAGE_FILE_MACHINE_UNKNOWN;
        if (isWow64Process2(GetCurrentProcess(), &process, &native) && native != IMAGE_FILE_MACHINE_UNKNOWN) {
            return MachineArchitectureName(native);
        }
    }
    SYSTEM_INFO info{};
    // Windows XP and later; before it there is no WOW64, and the process's own view is the machine's.
    using TGetNativeSystemInfo = void(WINAPI*)(LPSYSTEM_INFO);
    if (const auto getNativeSystemInfo = OptionalKernel32Function<TGetNativeSystemInfo>("GetNativeSystemInfo")) {
        getNativeSystemInfo(&info);
    } else {
        GetSystemInfo(&info);
    }
    return ArchitectureName(info.wProcessorArchitecture);
}
