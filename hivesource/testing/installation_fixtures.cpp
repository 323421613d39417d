/*
 * Builds the registry contents of test installations as flat lists of values, each tagged with its
 * hive, key, value name, type and raw data, and writes such a list out as hive files under a
 * volume's Windows/System32/config folder. The older installations are spelled out literally, the
 * modern releases come from one shared template filled in per release, and the wrong-hive cases
 * come from filtering or retagging another installation's values. Variants are made by passing a
 * list through a function that returns a changed copy. WriteInstallation is the step here that
 * creates folders and hive files; the lists themselves are plain values.
 */
#include "installation_fixtures.h"

#include <algorithm>
#include <filesystem>

#include "registry_value.h"

namespace {

// Each value built here is a REG_SZ under SOFTWARE's CurrentVersion key; values of another type,
// such as InstallDate as a DWORD, are written out in full where they are used.
TFixtureValue CurrentVersion(const std::string& name, std::u16string_view text) {
    return {THiveName::Software, kCurrentVersionPath, name, kRegSz, StringData(text)};
}

}  // namespace

// The 164 zero bytes get the total size in byte 0 and keyBytes copied from offset 52 on, so the 15
// bytes the fixtures pass fill offsets 52 to 66; keyBytes must fit in the 112 bytes from offset 52
// to the end.
std::vector<std::uint8_t> DigitalProductIdWith(const std::vector<std::uint8_t>& keyBytes) {
    std::vector<std::uint8_t> value(164, 0);
    value[0] = 164;
    std::copy(keyBytes.begin(), keyBytes.end(), value.begin() + 52);
    return value;
}

TInstallation WineLikeInstallation() {
    return {
        CurrentVersion("ProductName", u"Microsoft Windows 7"),
        CurrentVersion("CSDVersion", u"Service Pack 1"),
        CurrentVersion("CurrentVersion", u"6.1"),
        CurrentVersion("CurrentBuild", u"7601"),
        CurrentVersion("CurrentType", u"Uniprocessor Free"),
        {THiveName::Software, kCurrentVersionPath, "InstallDate", kRegDword, DwordBytes(1273299354)},
        CurrentVersion("ProductId", u"12345-oem-0000001-54321"),
        CurrentVersion("RegisteredOrganization", u""),
        CurrentVersion("RegisteredOwner", u""),
        CurrentVersion("SystemRoot", u"C:\\windows"),
        {THiveName::Software, kCurrentVersionPath, "DigitalProductId", kRegBinary, std::vector<std::uint8_t>(164, 0)},
        {THiveName::Software, "Microsoft\\Internet Explorer", "Version", kRegSz, StringData(u"9.11.9600.18376")},
        {THiveName::System, "Select", "Current", kRegDword, DwordBytes(1)},
        {THiveName::System, "ControlSet001\\Control\\ComputerName\\ComputerName", "ComputerName", kRegSz,
         StringData(u"BRENNOW-WINE")},
        {THiveName::System, "ControlSet001\\Control\\Session Manager\\Environment", "PROCESSOR_ARCHITECTURE", kRegSz,
         StringData(u"AMD64")},
    };
}

TInstallation Windows7Installation() {
    // Select\Current is 2, so ControlSet002 is the current set and holds the live computer name
    // WIN7-PC and the environment, while ControlSet001 holds only OLD-NAME and is the
    // LastKnownGood set. The trailing space in ProductName and the tab and space around
    // RegisteredOwner are kept as stored.
    return {
        CurrentVersion("ProductName", u"Windows 7 Professional "),
        CurrentVersion("CSDVersion", u"Service Pack 1"),
        CurrentVersion("BuildLabEx", u"7601.24214.amd64fre.win7sp1_ldr_escrow.180801-1700"),
        CurrentVersion("BuildLab", u"7601.win7sp1_ldr_escrow.180801-1700"),
        CurrentVersion("CurrentVersion", u"6.1"),
        CurrentVersion("CurrentType", u"Multiprocessor Free"),
        {THiveName::Software, kCurrentVersionPath, "InstallDate", kRegDword, DwordBytes(1300000000)},
        CurrentVersion("RegisteredOrganization", u"Brennow Test Lab"),
        CurrentVersion("RegisteredOwner", u"\tTester "),
        {THiveName::Software, kCurrentVersionPath, "SystemRoot", kRegExpandSz, StringData(u"C:\\Windows")},
        CurrentVersion("ProductId", u"00371-OEM-8992671-00524"),
        {THiveName::Software, kCurrentVersionPath, "DigitalProductId", kRegBinary,
         DigitalProductIdWith({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 6})},
        {THiveName::Software, "Microsoft\\Internet Explorer", "Version", kRegSz, StringData(u"9.0.8112.16421")},
        {THiveName::System, "Select", "Current", kRegDword, DwordBytes(2)},
        {THiveName::System, "Select", "LastKnownGood", kRegDword, DwordBytes(1)},
        {THiveName::System, "ControlSet001\\Control\\ComputerName\\ComputerName", "ComputerName", kRegSz,
         StringData(u"OLD-NAME")},
        {THiveName::System, "ControlSet002\\Control\\ComputerName\\ComputerName", "ComputerName", kRegSz,
         StringData(u"WIN7-PC")},
        {THiveName::System, "ControlSet002\\Control\\Session Manager\\Environment", "PROCESSOR_ARCHITECTURE", kRegSz,
         StringData(u"AMD64")},
    };
}

// There is no CSDVersion here, and Internet Explorer's Version sits under Wow6432Node rather than
// directly below Microsoft.
TInstallation Windows10Installation() {
    // Key bytes of "HJ4PQ-NRT6X-WY3VC-8GMDB-2KF97" in the newer layout (N at place 5), byte 66 flagged.
    return {
        CurrentVersion("ProductName", u"Windows 10 Pro"),
        CurrentVersion("BuildLabEx", u"19041.1.amd64fre.vb_release.191206-1406"),
        CurrentVersion("CurrentVersion", u"6.3"),
        CurrentVersion("CurrentType", u"Multiprocessor Free"),
        {THiveName::Software, kCurrentVersionPath, "InstallDate", kRegDword, DwordBytes(1600000000)},
        CurrentVersion("RegisteredOwner", u"user"),
        CurrentVersion("SystemRoot", u"C:\\WINDOWS"),
        CurrentVersion("ProductId", u"00330-80000-00000-AA478"),
        {THiveName::Software, kCurrentVersionPath, "DigitalProductId", kRegBinary,
         DigitalProductIdWith(
             {0xfd, 0x92, 0x1f, 0x76, 0x93, 0xd5, 0x83, 0xf8, 0x28, 0x56, 0x95, 0xa3, 0x44, 0x57, 0x09})},
        {THiveName::Software, "Wow6432Node\\Microsoft\\Internet Explorer", "Version", kRegSz,
         StringData(u"9.11.19041.0")},
        {THiveName::System, "Select", "Current", kRegDword, DwordBytes(1)},
        {THiveName::System, "ControlSet001\\Control\\ComputerName\\ComputerName", "ComputerName", kRegSz,
         StringData(u"DESKTOP-10")},
        {THiveName::System, "ControlSet001\\Control\\Session Manager\\Environment", "PROCESSOR_ARCHITECTURE", kRegSz,
         StringData(u"ARM64")},
    };
}

namespace {

// The per-release fields the modern template fills in, set by position in the release functions
// below, so their argument order must follow this field order.
struct TModernRelease {
    std::u16string_view productName;
    // Stored both as CurrentBuildNumber and as CurrentBuild, and put in front of the fixed
    // BuildLabEx tail.
    std::u16string_view buildNumber;
    // Written as the UBR DWORD, for example 2861 for the Windows 11 fixture.
    std::uint32_t revision;
    std::u16string_view displayVersion;
    std::u16string_view editionId;
    std::u16string_view installationType;
    std::u16string_view computerName;
};

// What Windows 10 and later store: CurrentVersion still 6.3, the version's numbers, ReleaseId left at 2009.
TInstallation ModernInstallation(const TModernRelease& release) {
    // The modern releases share CurrentVersion 6.3, major 10 and minor 0, ReleaseId 2009, one
    // ProductId, the same key bytes and a single control set 001; only the seven TModernRelease
    // fields differ. For Windows11Installation this gives CurrentBuild "22631", UBR 2861 and a
    // BuildLabEx starting "22631.1.".
    return {
        CurrentVersion("ProductName", release.productName),
        CurrentVersion("CurrentVersion", u"6.3"),
        {THiveName::Software, kCurrentVersionPath, "CurrentMajorVersionNumber", kRegDword, DwordBytes(10)},
        {THiveName::Software, kCurrentVersionPath, "CurrentMinorVersionNumber", kRegDword, DwordBytes(0)},
        CurrentVersion("CurrentBuildNumber", release.buildNumber),
        CurrentVersion("CurrentBuild", release.buildNumber),
        {THiveName::Software, kCurrentVersionPath, "UBR", kRegDword, DwordBytes(release.revision)},
        CurrentVersion("DisplayVersion", release.displayVersion),
        CurrentVersion("ReleaseId", u"2009"),
        CurrentVersion("EditionID", release.editionId),
        CurrentVersion("InstallationType", release.installationType),
        CurrentVersion("BuildLabEx", std::u16string(release.buildNumber) + u".1.amd64fre.release.210507-1500"),
        CurrentVersion("CurrentType", u"Multiprocessor Free"),
        {THiveName::Software, kCurrentVersionPath, "InstallDate", kRegDword, DwordBytes(1700000000)},
        CurrentVersion("RegisteredOwner", u"admin"),
        CurrentVersion("SystemRoot", u"C:\\Windows"),
        CurrentVersion("ProductId", u"00331-10000-00001-AA583"),
        {THiveName::Software, kCurrentVersionPath, "DigitalProductId", kRegBinary,
         DigitalProductIdWith(
             {0xfd, 0x92, 0x1f, 0x76, 0x93, 0xd5, 0x83, 0xf8, 0x28, 0x56, 0x95, 0xa3, 0x44, 0x57, 0x09})},
        {THiveName::Software, "Microsoft\\Internet Explorer", "Version", kRegSz, StringData(u"9.11.22621.0")},
        {THiveName::System, "Select", "Current", kRegDword, DwordBytes(1)},
        {THiveName::System, "ControlSet001\\Control\\ComputerName\\ComputerName", "ComputerName", kRegSz,
         StringData(release.computerName)},
        {THiveName::System, "ControlSet001\\Control\\Session Manager\\Environment", "PROCESSOR_ARCHITECTURE", kRegSz,
         StringData(u"AMD64")},
    };
}

// Takes the list by value and returns it with every value of the other hive removed, the rest in
// their original order.
TInstallation OnlyHive(TInstallation installation, THiveName kept) {
    std::erase_if(installation, [&](const TFixtureValue& v) { return v.hive != kept; });
    return installation;
}

}  // namespace

TInstallation Windows11Installation() {
    // Arguments in TModernRelease's order: product name, build, revision, display version,
    // edition, installation type, computer name.
    return ModernInstallation({u"Windows 10 Pro", u"22631", 2861, u"23H2", u"Professional", u"Client", u"DESKTOP-11"});
}

TInstallation Server2022Installation() {
    // Differs from the client releases chiefly in EditionID "ServerStandard" and InstallationType
    // "Server".
    return ModernInstallation(
        {u"Windows Server 2022 Standard", u"20348", 2849, u"21H2", u"ServerStandard", u"Server", u"SRV-2022"});
}

TInstallation Windows10LtscInstallation() {
    return ModernInstallation(
        {u"Windows 10 Enterprise LTSC 2021", u"19044", 5131, u"21H2", u"EnterpriseS", u"Client", u"LTSC-PC"});
}

TInstallation WindowsXpInstallation() {
    // The build is stored as CurrentBuildNumber without CurrentBuild, with a BuildLab but no
    // BuildLabEx, and the environment says x86.
    return {
        CurrentVersion("ProductName", u"Microsoft Windows XP"),
        CurrentVersion("CSDVersion", u"Service Pack 3"),
        CurrentVersion("CurrentVersion", u"5.1"),
        CurrentVersion("CurrentBuildNumber", u"2600"),
        CurrentVersion("BuildLab", u"2600.xpsp.080413-2111"),
        CurrentVersion("CurrentType", u"Uniprocessor Free"),
        {THiveName::Software, kCurrentVersionPath, "InstallDate", kRegDword, DwordBytes(1200000000)},
        CurrentVersion("RegisteredOrganization", u""),
        CurrentVersion("RegisteredOwner", u"Owner"),
        CurrentVersion("SystemRoot", u"C:\\WINDOWS"),
        CurrentVersion("ProductId", u"76487-OEM-0011903-00102"),
        {THiveName::Software, kCurrentVersionPath, "DigitalProductId", kRegBinary,
         DigitalProductIdWith({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 6})},
        {THiveName::Software, "Microsoft\\Internet Explorer", "Version", kRegSz, StringData(u"8.0.6001.18702")},
        {THiveName::System, "Select", "Current", kRegDword, DwordBytes(1)},
        {THiveName::System, "ControlSet001\\Control\\ComputerName\\ComputerName", "ComputerName", kRegSz,
         StringData(u"XP-PC")},
        {THiveName::System, "ControlSet001\\Control\\Session Manager\\Environment", "PROCESSOR_ARCHITECTURE", kRegSz,
         StringData(u"x86")},
    };
}

TInstallation UserHiveAsSoftwareInstallation() {
    // These values go into the SOFTWARE file although their keys are laid out as in a user's hive;
    // none of them sits at kCurrentVersionPath.
    TInstallation installation = {
        {THiveName::Software, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "ExcludeProfileDirs", kRegSz,
         StringData(u"AppData\\Local")},
        {THiveName::Software, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", "ShellState", kRegBinary,
         std::vector<std::uint8_t>(36, 0)},
        {THiveName::Software, "Environment", "TEMP", kRegExpandSz, StringData(u"%USERPROFILE%\\AppData\\Local\\Temp")},
        {THiveName::Software, "Control Panel\\Desktop", "Wallpaper", kRegSz, StringData(u"")},
    };
    // The Wine-like installation's SYSTEM values are appended so that WriteInstallation still
    // writes an ordinary SYSTEM hive beside it.
    const TInstallation system = OnlyHive(WineLikeInstallation(), THiveName::System);
    installation.insert(installation.end(), system.begin(), system.end());
    return installation;
}

TInstallation SystemHiveAsSoftwareInstallation() {
    TInstallation installation = OnlyHive(WineLikeInstallation(), THiveName::System);
    // The count is taken before the loop because each push_back grows the list; bounding the loop
    // on size() would keep copying the copies.
    const std::size_t systemValues = installation.size();
    for (std::size_t i = 0; i < systemValues; ++i) {
        // Copied by value, as push_back may reallocate and leave a reference into the vector
        // dangling. Each SYSTEM value ends up twice, once per hive, so SOFTWARE holds Select and
        // the control sets but no CurrentVersion values.
        TFixtureValue value = installation[i];
        value.hive = THiveName::Software;
        installation.push_back(std::move(value));
    }
    return installation;
}

TInstallation SystemWithoutSelectInstallation() {
    TInstallation installation = WineLikeInstallation();
    // Drops every SYSTEM value under the Select key; ControlSet001 and its values stay, but
    // nothing names it as current.
    std::erase_if(installation,
                  [](const TFixtureValue& v) { return v.hive == THiveName::System && v.key == "Select"; });
    return installation;
}

THivePaths WriteInstallation(const std::string& volume, const TInstallation& installation) {
    const std::filesystem::path config = std::filesystem::path(volume) / "Windows" / "System32" / "config";
    std::filesystem::create_directories(config);
    // SOFTWARE is always created, even when the list holds no SOFTWARE value; paths.system stays
    // empty unless some SYSTEM value is present.
    THivePaths paths{(config / "SOFTWARE").string(), {}};
    THiveBuilder software(paths.software);
    const bool hasSystem = std::any_of(installation.begin(), installation.end(),
                                       [](const TFixtureValue& v) { return v.hive == THiveName::System; });
    if (hasSystem) {
        paths.system = (config / "SYSTEM").string();
    }
    std::optional<THiveBuilder> system;
    if (hasSystem) {
        system.emplace(paths.system);
    }
    for (const TFixtureValue& value : installation) {
        // Dereferencing system relies on hasSystem: a SYSTEM value can only reach this line when
        // the scan above found one and the builder was emplaced.
        THiveBuilder& builder = value.hive == THiveName::Software ? software : *system;
        builder.Set(value.key, value.name, value.type, value.data);
    }
    // The commits come after every Set, SOFTWARE first, then SYSTEM only when a SYSTEM builder was
    // made.
    software.Commit();
    if (system) {
        system->Commit();
    }
    return paths;
}

TInstallation WithCurrentVersionValue(TInstallation installation, const std::string& name, std::uint32_t type,
                                      std::vector<std::uint8_t> data) {
    // Removes every SOFTWARE value of that name under CurrentVersion, duplicates included, before
    // appending the new one. The replaced value therefore moves from its old place to the end of
    // the list, and a name not present before is simply added last.
    std::erase_if(installation, [&](const TFixtureValue& v) {
        return v.hive == THiveName::Software && v.key == kCurrentVersionPath && v.name == name;
    });
    installation.push_back({THiveName::Software, kCurrentVersionPath, name, type, std::move(data)});
    return installation;
}
