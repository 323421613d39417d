#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hive_fixture.h"
#include "hive_locations.h"

// Installations for the tests: which values each hive holds, and writing them as an installation's
// Windows\System32\config folder.

enum class THiveName { Software, System };

struct TFixtureValue {
    THiveName hive;
    std::string key;
    std::string name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
};
using TInstallation = std::vector<TFixtureValue>;

inline constexpr char kCurrentVersionPath[] = "Microsoft\\Windows NT\\CurrentVersion";

// The values Wine's registry holds (as Brennow's end-to-end test reads them), computer name "BRENNOW-WINE".
TInstallation WineLikeInstallation();
// Windows 7 Professional SP1 on x64: SOFTWARE and SYSTEM, ControlSet002 current.
TInstallation Windows7Installation();
// Windows 10 Pro: no service pack, the key stored in the newer layout, an ARM64 environment.
TInstallation Windows10Installation();

// Releases whose stored names and numbers the reports correct or add to. Windows 11 23H2 (Pro, build
// 22631.2861) still stores "Windows 10 Pro" and CurrentVersion 6.3; Windows Server 2022 (Standard, 20348.2849)
// and Windows 10 Enterprise LTSC 2021 (19044.5131) store their own names; Windows XP SP3 (x86) stores none of the
// newer values.
TInstallation Windows11Installation();
TInstallation Server2022Installation();
TInstallation Windows10LtscInstallation();
TInstallation WindowsXpInstallation();
// Hives of the wrong kind, each beside the Wine-like installation's other hive: a user's hive (NTUSER.DAT:
// Software\Microsoft\..., no Microsoft\Windows NT\CurrentVersion at its root) as SOFTWARE; a SYSTEM
// hive as SOFTWARE; a SYSTEM hive without Select.
TInstallation UserHiveAsSoftwareInstallation();
TInstallation SystemHiveAsSoftwareInstallation();
TInstallation SystemWithoutSelectInstallation();

// The 164-byte "DigitalProductId" with `keyBytes` at offsets 52 to 66.
std::vector<std::uint8_t> DigitalProductIdWith(const std::vector<std::uint8_t>& keyBytes);

// Writes the installation below `volume` (Windows/System32/config/SOFTWARE, and SYSTEM when it has any
// SYSTEM value) and returns the hive paths.
THivePaths WriteInstallation(const std::string& volume, const TInstallation& installation);

// `installation` with the value `name` under CurrentVersion replaced (or added).
TInstallation WithCurrentVersionValue(TInstallation installation, const std::string& name, std::uint32_t type,
                                      std::vector<std::uint8_t> data);
