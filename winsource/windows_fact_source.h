#pragma once

#include "fact_sheet.h"
#include "value_formatting.h"

// The facts read from the running Windows: the registry (read-only) and three system probes.
// Holds no state; every call acquires what it needs and releases it before returning.
class TWindowsFactSource final : public TFactSource {
public:
    std::u16string ReadRegString(TRegistryRoot root, std::u16string_view keyPath,
                                 std::u16string_view valueName) override;
    std::int32_t ReadRegInteger(TRegistryRoot root, std::u16string_view keyPath,
                                std::u16string_view valueName) override;
    std::vector<std::uint8_t> ReadDigitalProductId() override;
    TMemoryProbe GetTotalPhysicalMemory() override;
    int GetCleanBootMode() override;
    std::u16string GetPcName() override;
};

// The user's weekday and month names and time separator, for the installation date. Read once at start-up.
TDateLocale ReadUserDateLocale();
