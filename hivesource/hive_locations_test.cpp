/*
 * Tests FindHives against small folder trees built in a TTempFolder, where Touch makes the hive
 * files. They cover each starting point it accepts, the order in which case variants of a folder
 * are tried, a SOFTWARE with no SYSTEM beside it, and the exact error texts.
 */
#include "hive_locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hive_file.h"
#include "hive_fixture.h"

namespace {

namespace fs = std::filesystem;

// One byte is enough, since FindHives only checks that the entry is a regular file.
void Touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    WriteFileBytes(path, {1});
}

// Returns a marker instead of failing, so a call that does not throw shows up as an EXPECT_EQ
// mismatch.
std::string Raised(const std::string& path) {
    try {
        FindHives(path);
    } catch (const EHiveError& error) {
        return error.what();
    }
    return "nothing raised";
}

TEST(FindHivesTest, VolumeWindowsFolderConfigFolderOrHiveFile) {
    const TTempFolder folder;
    const std::string config = folder / "vol/windows/SYSTEM32/Config";
    Touch(config + "/software");
    Touch(config + "/System");
    // Searching from the volume, the Windows folder, the config folder (all three names skipped)
    // and the hive file itself must all give the same pair.
    for (const std::string& given : {folder / "vol", folder / "vol/windows", config, config + "/software"}) {
        SCOPED_TRACE(given);
        const THivePaths hives = FindHives(given);
        EXPECT_EQ(hives.software, config + "/software");
        EXPECT_EQ(hives.system, config + "/System");
    }
}

// A volume mounted from NTFS on a case-sensitive system may hold several spellings of one folder: every one is
// tried, the exact spelling first, then the others in name order.
TEST(FindHivesTest, EveryCaseVariantOfEachFolderIsTried) {
    const TTempFolder folder;
    fs::create_directories(folder / "vol/WINDOWS/System32/config");
    fs::create_directories(folder / "vol/Windows/system32");
    fs::create_directories(folder / "vol/winDows/System32/config");
    fs::create_directories(folder / "vol/winDows/SYSTEM32/CONFIG");
    Touch(folder / "vol/winDows/SYSTEM32/CONFIG/Software");
    Touch(folder / "vol/winDows/SYSTEM32/CONFIG/SYSTEM");
    // The exact "Windows" is tried first and its system32 has no config. "WINDOWS" sorts before
    // "winDows" but its config holds no SOFTWARE, so only winDows/SYSTEM32/CONFIG matches.
    const THivePaths hives = FindHives(folder / "vol");
    EXPECT_EQ(hives.software, folder / "vol/winDows/SYSTEM32/CONFIG/Software");
    EXPECT_EQ(hives.system, folder / "vol/winDows/SYSTEM32/CONFIG/SYSTEM");

    // Once WINDOWS holds a SOFTWARE it wins by name order, and then the exact "Windows" wins over
    // both.
    Touch(folder / "vol/WINDOWS/System32/config/SOFTWARE");
    EXPECT_EQ(FindHives(folder / "vol").software, folder / "vol/WINDOWS/System32/config/SOFTWARE");
    Touch(folder / "vol/Windows/system32/config/software");
    EXPECT_EQ(FindHives(folder / "vol").software, folder / "vol/Windows/system32/config/software");
}

TEST(FindHivesTest, SoftwareAloneHasNoSystem) {
    const TTempFolder folder;
    Touch(folder / "copy/SOFTWARE");
    Touch(folder / "copy/SAM");
    // "copy" is searched as a config folder. SAM is ignored, and with no SYSTEM the system path
    // stays empty.
    const THivePaths hives = FindHives(folder / "copy");
    EXPECT_EQ(hives.software, folder / "copy/SOFTWARE");
    EXPECT_EQ(hives.system, "");
}

TEST(FindHivesTest, MissingPathOrFolderWithoutHiveNamesThePath) {
    const TTempFolder folder;
    fs::create_directories(folder / "empty/Windows/System32/config");
    EXPECT_EQ(Raised(folder / "absent"), folder / "absent" + ": no such file or folder");
    EXPECT_EQ(Raised(folder / "empty"),
              folder / "empty" + ": no registry hive found (looked for Windows/System32/config/SOFTWARE)");
}

}  // namespace
