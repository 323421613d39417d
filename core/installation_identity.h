#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fact_sheet.h"

// What names an installation beyond the window's rows, for the reports: the facts Windows 10 and later keep
// beside the older ones, and the rules that correct the older ones where they no longer tell the truth.

enum class TExtraFact : std::uint8_t {
    DisplayVersion,    // the release as its users know it ("23H2"; "1809" before such names)
    FullBuild,         // the build and its update revision ("22631.2861")
    EditionId,         // the edition's id ("Professional", "ServerDatacenter", "EnterpriseS")
    InstallationType,  // "Client", "Server", "Server Core"
};

inline constexpr std::size_t kExtraFactCount = 4;

struct TExtraFactName {
    std::u16string_view caption;  // in the text, as "Caption: value"
    std::string_view field;       // the JSON field's name
    TFactRead read;               // nothing when the installation does not store it
};

TExtraFactName ExtraFactName(TExtraFact fact);

// How the installation's own texts read `row` where they differ from the window's: "Operating System" by
// ModernProductName, "Internal Version" by InternalVersion, "Activation Code" nothing (with a note saying why)
// where no key is stored. The window's step for every other row.
TFactRead InstallationRead(const TFactStep& step);

// The first build of Windows 11, which still stores a product name that says Windows 10.
inline constexpr std::uint32_t kFirstWindows11Build = 22000;

// `productName` with "Windows 10" read as "Windows 11" when `buildNumber` (CurrentBuildNumber's text) is a build
// of Windows 11; otherwise as it is.
std::u16string ModernProductName(std::u16string_view productName, std::u16string_view buildNumber);
