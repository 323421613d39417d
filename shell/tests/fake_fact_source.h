/*
 * Stands in for the machine's registry and system queries so the window tests get fixed, known
 * facts. String values come from a name-keyed map. The integer read returns a constant or throws a
 * chosen error. The product-id bytes, memory, boot mode and PC name are fixed.
 */
#pragma once

#include <map>
#include <optional>
#include <string>

#include "fact_sheet.h"
#include "registry_error.h"

// A machine made up for the window tests: every string value by name, and optionally an error that the
// integer read (the installation date, step 6) raises.
class TFakeFactSource final : public TFactSource {
  public:
    // The transparent comparator std::less<> lets find take the u16string_view name directly,
    // without building a std::u16string for each lookup.
    std::map<std::u16string, std::u16string, std::less<>> strings = {
        {u"ProductName", u"Fake Windows"},
        {u"CSDVersion", u"Service Pack 9"},
        {u"BuildLabEx", u"7601.fake_lab.100101-0000"},
        {u"CurrentVersion", u"6.1"},
        {u"CurrentType", u"Multiprocessor Free"},
        {u"RegisteredOrganization", u"Fake Organization"},
        {u"RegisteredOwner", u"Fake Owner"},
        {u"SystemRoot", u"C:\\Windows"},
        {u"ProductId", u"00426-OEM-8992662-00006"},
        {u"Version", u"9.11.9600.18376"},
    };
    std::optional<std::u16string> integerError;

    std::u16string ReadRegString(TRegistryRoot, std::u16string_view, std::u16string_view valueName) override {
        auto found = strings.find(valueName);
        // A name missing from the map reads as an empty string rather than as an error.
        return found != strings.end() ? found->second : std::u16string();
    }
    std::int32_t ReadRegInteger(TRegistryRoot, std::u16string_view, std::u16string_view) override {
        if (integerError) {
            throw ERegistryException(*integerError);
        }
        return 1273299354;
    }
    std::vector<std::uint8_t> ReadDigitalProductId() override {
        // Every byte is zero except indices 52 to 66, which hold i * 7 cut to eight bits; for
        // example, index 52 gives 364, stored as 108.
        std::vector<std::uint8_t> bytes(164, 0);
        for (std::size_t i = 52; i <= 66; ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 7);
        }
        return bytes;
    }
    TMemoryProbe GetTotalPhysicalMemory() override { return {true, 17179869184ull}; }
    int GetCleanBootMode() override { return 1; }
    std::u16string GetPcName() override { return u"FAKE-PC"; }
};
