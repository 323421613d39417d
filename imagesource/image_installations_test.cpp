#include "image_installations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image_kind.h"
#include "hive_fixture.h"

// The installations of a disk image, read out of it: the images imagesource/testing/make-test-images makes.

namespace {

std::string Image(const std::string& name) {
    return std::string(BRENNOW_TEST_IMAGES) + "/" + name;
}

std::vector<TImageInstallation> InstallationsOf(const std::string& image, std::uint64_t hiveLimit = kImageHiveLimit) {
    std::vector<TImageInstallation> found;
    ReadImageInstallations(
        image,
        [&](const TImageInstallation& installation) {
            TImageInstallation kept = installation;
            // The memory files are open only during the call: their bytes are kept in place of their paths.
            if (!installation.software.empty()) {
                const std::vector<std::uint8_t> software = FileBytes(installation.software.open);
                kept.software.open.assign(software.begin(), software.end());
            }
            if (!installation.system.empty()) {
                const std::vector<std::uint8_t> system = FileBytes(installation.system.open);
                kept.system.open.assign(system.begin(), system.end());
            }
            found.push_back(std::move(kept));
        },
        hiveLimit);
    return found;
}

std::string Bytes(const std::string& path) {
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

// The hives come out of the image byte for byte, found whatever the case of their names and named by their place in
// it, as the volume spells it.
TEST(ImageInstallationsTest, HivesAreCopiedWholeAndNamedByTheirPlace) {
    const std::vector<TImageInstallation> found = InstallationsOf(Image("gpt.raw"));
    ASSERT_EQ(found.size(), 2u);
    struct Expected {
        const char* folder;
        const char* software;
        const char* system;
    };
    const Expected expected[] = {
        {"windows7", "/Windows/System32/config/SOFTWARE", "/Windows/System32/config/SYSTEM"},
        {"windows10", "/WINDOWS/system32/Config/software", "/WINDOWS/system32/Config/system"},
    };
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::string source = Image("gpt.raw") + "#p" + std::to_string(i + 1);
        SCOPED_TRACE(source);
        EXPECT_EQ(found[i].error, "");
        EXPECT_EQ(found[i].source, source);
        EXPECT_EQ(found[i].software.name, source + expected[i].software);
        EXPECT_EQ(found[i].system.name, source + expected[i].system);
        const std::string config = Image(expected[i].folder) + "/Windows/System32/config/";
        EXPECT_TRUE(found[i].software.open == Bytes(config + "SOFTWARE"));
        EXPECT_TRUE(found[i].system.open == Bytes(config + "SYSTEM"));
    }
}

// A hive larger than the limit is refused before anything is copied; one of the limit's size is read, and so are the
// other installations.
TEST(ImageInstallationsTest, AHiveLargerThanTheLimitIsRefused) {
    const auto softwareSize = [](const char* folder) {
        return std::filesystem::file_size(Image(folder) + "/Windows/System32/config/SOFTWARE");
    };
    const std::uint64_t limit = softwareSize("windows10");
    ASSERT_GT(softwareSize("windows7"), limit);
    const std::vector<TImageInstallation> found = InstallationsOf(Image("mbr.raw"), limit);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].error,
              Image("mbr.raw") + "#p1/Windows/System32/config/SOFTWARE: " + std::to_string(softwareSize("windows7")) +
                  " bytes, more than the " + std::to_string(limit) + " a hive read from an image may hold");
    EXPECT_EQ(found[1].error, "");
}

// Images are told by their content: a folder or a hive file keeps its meaning whatever its name.
TEST(ImageInstallationsTest, ImagesAreToldByTheirContent) {
    const TTempFolder folder;
    const std::string software = Image("windows7") + "/Windows/System32/config/SOFTWARE";
    std::filesystem::copy_file(software, folder / "disk.E01");
    std::filesystem::copy_file(Image("mbr.raw"), folder / "SOFTWARE");
    struct Case {
        std::string path;
        bool image;
    };
    const Case cases[] = {
        {Image("windows7"), false},  {software, false},        {folder / "disk.E01", false},
        {folder / "SOFTWARE", true}, {Image("mbr.E01"), true}, {Image("unknown.bin"), true},
        {folder / "absent", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDiskImage(c.path), c.image) << c.path;
    }
}
