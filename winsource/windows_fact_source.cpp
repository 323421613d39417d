#include "windows_fact_source.h"

#include <windows.h>

#include <array>
#include <cstddef>

#include "optional_function.h"
#include "registry_error.h"
#include "system_architecture.h"
#include "uRegistryFunctions.h"
#include "wide_text.h"

namespace {

// TRegistryRoot keeps a predefined root in its 32-bit form (kLocalMachine); a 64-bit process knows the
// same roots sign-extended. Handles of a 64-bit process keep only 32 significant bits, so narrowing and
// sign-extending leaves an opened key's handle as it is.
HKEY RootKey(TRegistryRoot root) {
    return reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<std::int32_t>(root)));
}

static_assert(sizeof(MEMORYSTATUSEX) == 64);

// Sunday first, as TDateLocale holds them; the locale numbers its day names from Monday.
constexpr std::array<LCTYPE, 7> kWeekdayNameTypes = {
    LOCALE_SDAYNAME7, LOCALE_SDAYNAME1, LOCALE_SDAYNAME2, LOCALE_SDAYNAME3,
    LOCALE_SDAYNAME4, LOCALE_SDAYNAME5, LOCALE_SDAYNAME6,
};
constexpr std::array<LCTYPE, 12> kMonthNameTypes = {
    LOCALE_SMONTHNAME1, LOCALE_SMONTHNAME2,  LOCALE_SMONTHNAME3,  LOCALE_SMONTHNAME4,
    LOCALE_SMONTHNAME5, LOCALE_SMONTHNAME6,  LOCALE_SMONTHNAME7,  LOCALE_SMONTHNAME8,
    LOCALE_SMONTHNAME9, LOCALE_SMONTHNAME10, LOCALE_SMONTHNAME11, LOCALE_SMONTHNAME12,
};

// The user's setting, or `fallback` when the locale cannot supply it.
std::u16string UserLocaleText(LCTYPE type, std::u16string_view fallback) {
    const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, nullptr, 0);
    if (length > 1) {
        std::wstring buffer(static_cast<std::size_t>(length), L'\0');
        const int written = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer.data(), length);
        if (written > 1) {
            return FromWide(std::wstring_view(buffer.data(), static_cast<std::size_t>(written - 1)));
        }
    }
    return std::u16string(fallback);
}

}  // namespace

std::u16string TWindowsFactSource::ReadRegString(TRegistryRoot root, std::u16string_view keyPath,
                                                 std::u16string_view valueName) {
    return ::ReadRegString(RootKey(root), keyPath, valueName);
}

std::int32_t TWindowsFactSource::ReadRegInteger(TRegistryRoot root, std::u16string_view keyPath,
                                                std::u16string_view valueName) {
    return ::ReadRegInteger(RootKey(root), keyPath, valueName);
}

std::optional<std::size_t> TWindowsFactSource::RegValueSize(TRegistryRoot root, std::u16string_view keyPath,
                                                            std::u16string_view valueName) {
    return ::RegValueSize(RootKey(root), keyPath, valueName);
}

std::vector<std::uint8_t> TWindowsFactSource::ReadDigitalProductId() {
    return ReadDigitalProductIdAt(kLocalMachine, kCurrentVersionKey);
}

bool ProcessRunsUnderWow64() {
    using TIsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
    const auto isWow64Process = OptionalKernel32Function<TIsWow64Process>("IsWow64Process");
    BOOL wow64 = FALSE;
    return isWow64Process != nullptr && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::vector<std::uint8_t> ReadDigitalProductIdAt(TRegistryRoot root, std::u16string_view keyPath, bool underWow64,
                                                 const TRegistryCalls& calls) {
    // A 32-bit process on 64-bit Windows would otherwise see the 32-bit copy of the key, which need not carry
    // the value.
    const REGSAM view = underWow64 ? KEY_WOW64_64KEY : 0;
    return ReadRegBinary(RootKey(root), keyPath, u"DigitalProductId", view, calls);
}

TMemoryProbe TWindowsFactSource::GetTotalPhysicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return {};
    }
    return {true, status.ullTotalPhys};
}

int TWindowsFactSource::GetCleanBootMode() {
    return bootModeProbe_();
}

int BootModeFromRegistry() {
    try {
        return ReadRegInteger(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\SafeBoot\\Option",
                              u"OptionValue");
    } catch (const ERegistryException&) {
        // Anything but a DWORD is no boot option the loader wrote.
        return 0;
    }
}

std::u16string TWindowsFactSource::GetPcName() {
    // Zero-filled, so a failed call leaves the empty text.
    std::array<wchar_t, 261> buffer{};
    DWORD capacity = 260;
    GetComputerNameW(buffer.data(), &capacity);
    return FromWide(buffer.data());
}

TDateLocale ReadUserDateLocale() {
    const TDateLocale& english = EnglishDateLocale();
    TDateLocale locale;
    for (std::size_t day = 0; day < kWeekdayNameTypes.size(); ++day) {
        locale.weekdayNames[day] = UserLocaleText(kWeekdayNameTypes[day], english.weekdayNames[day]);
    }
    for (std::size_t month = 0; month < kMonthNameTypes.size(); ++month) {
        locale.monthNames[month] = UserLocaleText(kMonthNameTypes[month], english.monthNames[month]);
    }
    locale.timeSeparator = TimeSeparatorFrom(UserLocaleText(LOCALE_STIME, u""));
    return locale;
}

std::optional<std::u16string> TWindowsFactSource::ProcessorArchitecture() {
    return NativeArchitectureName();
}
