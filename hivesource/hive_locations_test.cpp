#include "hive_locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hive_file.h"
#include "hive_fixture.h"

namespace {

namespace fs = std::filesystem;

void Touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    WriteFileBytes(path, {1});
}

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
    for (const std::string& given : {folder / "vol", folder / "vol/windows", config, config + "/software"}) {
        SCOPED_TRACE(given);
        const THivePaths hives = FindHives(given);
        EXPECT_EQ(hives.software, config + "/software");
        EXPECT_EQ(hives.system, config + "/System");
    }
}

TEST(FindHivesTest, SoftwareAloneHasNoSystem) {
    const TTempFolder folder;
    Touch(folder / "copy/SOFTWARE");
    Touch(folder / "copy/SAM");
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
