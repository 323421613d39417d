#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fact_sheet.h"
#include "uRegistryFunctions.h"
#include "value_formatting.h"

// The boot mode as SM_CLEANBOOT numbers it (0 normal, 1 safe mode, 2 safe mode with networking).
using TBootModeProbe = int (*)();
// The window's probe: GetSystemMetrics(SM_CLEANBOOT). Inline, so that a program that does not use it does not
// import user32.
inline int BootModeFromSystemMetrics() {
    return GetSystemMetrics(SM_CLEANBOOT);
}
// The same number without user32: the safe-boot option the kernel was started with, which Windows keeps in
// SYSTEM\CurrentControlSet\Control\SafeBoot\Option as OptionValue during a safe boot only, and which user32
// reports as SM_CLEANBOOT. For a console program: loading user32 connects it to the window system, a large part
// of a console program's start, and a program that never loads it can never show a window.
int BootModeFromRegistry();

// The facts read from the running Windows: the registry (read-only) and three system probes.
// Holds no state but the boot-mode probe; every call acquires what it needs and releases it before returning.
class TWindowsFactSource final : public TFactSource {
  public:
    TWindowsFactSource() : TWindowsFactSource(BootModeFromSystemMetrics) {}
    explicit TWindowsFactSource(TBootModeProbe bootModeProbe) : bootModeProbe_(bootModeProbe) {}

    // Default registry view: a 32-bit process on 64-bit Windows sees the 32-bit view of redirected keys.
    std::u16string ReadRegString(TRegistryRoot root, std::u16string_view keyPath,
                                 std::u16string_view valueName) override;
    std::int32_t ReadRegInteger(TRegistryRoot root, std::u16string_view keyPath,
                                std::u16string_view valueName) override;
    // "DigitalProductId" under HKEY_LOCAL_MACHINE's CurrentVersion key, in the 64-bit view.
    std::vector<std::uint8_t> ReadDigitalProductId() override;
    TMemoryProbe GetTotalPhysicalMemory() override;
    int GetCleanBootMode() override;
    std::u16string GetPcName() override;
    std::optional<std::size_t> RegValueSize(TRegistryRoot root, std::u16string_view keyPath,
                                            std::u16string_view valueName) override;
    // The machine's native architecture, not this process's (NativeArchitectureName).
    std::optional<std::u16string> ProcessorArchitecture() override;

  private:
    TBootModeProbe bootModeProbe_;
};

// Whether this is a 32-bit process on 64-bit Windows. IsWow64Process is looked up when asked: Windows 2000
// does not have it, nor WOW64.
bool ProcessRunsUnderWow64();

// The product-key read at any key, in the 64-bit view whatever the process's own view. Under WOW64 it asks for
// that view (KEY_WOW64_64KEY); elsewhere the process's own view is the 64-bit one or the only one, and it asks
// for none, since Windows 2000 refuses to open any key with the flag.
std::vector<std::uint8_t> ReadDigitalProductIdAt(TRegistryRoot root, std::u16string_view keyPath,
                                                 bool underWow64 = ProcessRunsUnderWow64(),
                                                 const TRegistryCalls& calls = {});

// The user's weekday and month names and time separator, for the installation date. Read once at start-up.
TDateLocale ReadUserDateLocale();
