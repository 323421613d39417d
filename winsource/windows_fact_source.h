#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "fact_sheet.h"
#include "uRegistryFunctions.h"
#include "value_formatting.h"

// The facts read from the running Windows: the registry (read-only) and three system probes.
// Holds no state; every call acquires what it needs and releases it before returning.
class TWindowsFactSource final : public TFactSource {
  public:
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
