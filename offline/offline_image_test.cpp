#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hive_fixture.h"
#include "tool_run.h"

using nlohmann::json;

// brennow-offline on disk images, as the user names them: the images imagesource/testing/make-test-images makes.

namespace {

std::string Image(const std::string& name) {
    return std::string(BRENNOW_TEST_IMAGES) + "/" + name;
}

std::vector<json> Records(const std::string& jsonLines) {
    std::vector<json> records;
    std::istringstream lines(jsonLines);
    for (std::string line; std::getline(lines, line);) {
        records.push_back(json::parse(line));
    }
    return records;
}

// The record as it compares across the places an installation is read from: without its source, offset and time,
// and with the place's name in its messages (`place`) written as `as`.
json Comparable(json record, const std::string& place, const std::string& as) {
    record.erase("source");
    record.erase("partitionOffset");
    record.erase("collectedAt");
    std::string text = record.dump();
    for (std::size_t at = 0; (at = text.find(place, at)) != std::string::npos; at += as.size()) {
        text.replace(at, place.size(), as);
    }
    return json::parse(text);
}

// The record of the installation written as the folder `name` (windows7, windows10, windows11).
json FolderRecord(const std::string& name) {
    static std::map<std::string, json> records;
    if (!records.contains(name)) {
        const TRun run = RunTool({"--jsonl", Image(name)});
        EXPECT_EQ(run.status, 0) << run.err;
        records[name] = json::parse(run.out);
    }
    return records[name];
}

struct TExpectedInstallation {
    std::string suffix;  // after the image's path in `source`
    std::uint64_t offset;
    std::string folder;  // the same installation as a folder
};

constexpr std::uint64_t kFirstPartition = 1 << 20;
constexpr std::uint64_t kSecondPartition = 9 << 20;

}  // namespace

// Each format of the same dual-boot disk, a bare volume and a FAT32 volume in a logical partition give, per
// installation, the record of the same installation read as a folder but for the source and the offset; a warning
// names the hive by its place in the image.
TEST(OfflineImageTest, EachInstallationGivesTheRecordItGivesAsAFolder) {
    const std::vector<TExpectedInstallation> dualBoot = {{"#p1", kFirstPartition, "windows7"},
                                                         {"#p2", kSecondPartition, "windows10"}};
    struct Case {
        std::string image;
        std::vector<TExpectedInstallation> installations;
    };
    const Case cases[] = {
        {"mbr.raw", dualBoot},
        {"gpt.raw", dualBoot},
        {"mbr.vhdx", dualBoot},
        {"mbr.vhd", dualBoot},
        {"mbr.vmdk", dualBoot},
        {"mbr.qcow2", dualBoot},
        {"mbr.E01", dualBoot},
        {"split.001", dualBoot},
        {"bare.ntfs", {{"", 0, "windows7"}}},
        {"mixed.raw", {{"#p5", 3 << 20, "windows11"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const TRun run = RunTool({"--jsonl", Image(c.image)});
        std::vector<json> records = Records(run.out);
        // mixed.raw's BitLocker volume is a failure of its own (see the next test).
        std::erase_if(records, [](const json& record) { return record["status"] == 1; });
        ASSERT_EQ(records.size(), c.installations.size()) << run.out;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const TExpectedInstallation& expected = c.installations[i];
            const std::string source = Image(c.image) + expected.suffix;
            EXPECT_EQ(records[i]["source"], source);
            EXPECT_EQ(records[i]["partitionOffset"], expected.offset);
            EXPECT_EQ(Comparable(records[i], source, "INSTALLATION"),
                      Comparable(FolderRecord(expected.folder), Image(expected.folder), "INSTALLATION"));
        }
    }
    // The warning that tells the comparison apart from a mere match of facts.
    EXPECT_EQ(FolderRecord("windows11")["warnings"].size(), 1u);
}

// Every failure is a record of its own, with one line on standard error, and the run goes on to the next volume
// and the next image (the last one named in a --from list).
TEST(OfflineImageTest, FailuresAreOneRecordEachAndTheRunGoesOn) {
    const std::vector<std::string> images = {"cut.raw",     "mixed.raw", "nowindows.raw", "damaged.raw",
                                             "unknown.bin", "gap.001",   "gap.E01"};
    std::vector<std::string> arguments = {"--jsonl", "--from", "-"};
    for (const std::string& image : images) {
        arguments.push_back(Image(image));
    }
    struct Expected {
        std::string source;
        std::string error;  // after the source and ": ", up to the libraries' own words (if any); empty: read
    };
    const Expected expected[] = {
        {"cut.raw#p1", ""},
        {"cut.raw#p2",
         "the partition ends past the image's end (14680064 bytes): the image is cut short, or a segment "
         "of it is missing"},
        {"mixed.raw#p1",
         "a BitLocker-encrypted volume: its files cannot be read without its key, which this tool does not use"},
        {"mixed.raw#p5", ""},
        {"nowindows.raw",
         "no Windows installation in the image (no NTFS or FAT volume holds Windows/System32/config/SOFTWARE)"},
        {"damaged.raw",
         "neither a partition table nor a file system can be read in it (damaged, or the image is cut short)"},
        {"unknown.bin",
         "unknown format, or a damaged image: neither a registry hive nor a disk image, partition "
         "table or file system this tool reads"},
        {"gap.001", "segment " + Image("gap.002") + " of the image is missing"},
        {"gap.E01", "segment " + Image("gap.E02") + " of the image is missing"},
        {"mbr.raw#p1", ""},
        {"mbr.raw#p2", ""},
    };
    const TRun run = RunTool(arguments, Image("mbr.raw") + "\n");
    EXPECT_EQ(run.status, 1);
    const std::vector<json> records = Records(run.out);
    ASSERT_EQ(records.size(), std::size(expected)) << run.out;
    std::string errors;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string source = Image(expected[i].source);
        SCOPED_TRACE(source);
        EXPECT_EQ(records[i]["source"], source);
        for (const json& warning : records[i]["warnings"]) {
            errors += "brennow-offline: warning: " + warning.get<std::string>() + "\n";
        }
        if (expected[i].error.empty()) {
            EXPECT_EQ(records[i]["status"], 0);
            EXPECT_TRUE(records[i]["error"].is_null());
        } else {
            const std::string error = records[i]["error"].is_string() ? records[i]["error"] : "";
            EXPECT_EQ(records[i]["status"], 1);
            EXPECT_TRUE(error.starts_with(source + ": " + expected[i].error)) << error;
            EXPECT_TRUE(records[i]["facts"][0]["value"].is_null());
            errors += "brennow-offline: " + error + "\n";
        }
    }
    EXPECT_EQ(run.err, errors);
}

// An image holding several installations is written as several are; --json, which writes one, refuses it.
TEST(OfflineImageTest, OneImageOfSeveralInstallationsIsWrittenAsSeveral) {
    const TRun text = RunTool({Image("mbr.raw")});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Source: " + Image("mbr.raw#p1") + "\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Source: " + Image("mbr.raw#p2") + "\n"), std::string::npos) << text.out;

    const TRun several = RunTool({"--json", Image("mbr.raw")});
    EXPECT_EQ(several.status, 3);
    EXPECT_EQ(several.out, "");
    EXPECT_EQ(several.err, "brennow-offline: " + Image("mbr.raw") +
                               " holds 2 installations, and --json writes one: use --jsonl or --csv (see --help)\n");

    const TRun one = RunTool({"--json", Image("bare.ntfs")});
    EXPECT_EQ(one.status, 0) << one.err;
    const json record = json::parse(one.out);
    EXPECT_EQ(record["source"], Image("bare.ntfs"));
    EXPECT_EQ(record["partitionOffset"], 0);
}

// Images are opened read-only: their bytes and modification times stay as they were.
TEST(OfflineImageTest, ImagesAreLeftUntouched) {
    const std::vector<std::string> images = {"mbr.raw",   "mbr.E01",   "mbr.qcow2", "mbr.vmdk",
                                             "split.001", "split.002", "split.003"};
    struct TState {
        std::vector<std::uint8_t> bytes;
        timespec modified{};
    };
    const auto state = [](const std::string& path) {
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
        return TState{FileBytes(path), status.st_mtim};
    };
    std::vector<TState> before;
    std::vector<std::string> arguments = {"--jsonl"};
    for (const std::string& image : images) {
        before.push_back(state(Image(image)));
        arguments.push_back(Image(image));
    }
    RunTool(arguments);
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(images[i]);
        const TState after = state(Image(images[i]));
        EXPECT_TRUE(after.bytes == before[i].bytes);
        EXPECT_EQ(after.modified.tv_sec, before[i].modified.tv_sec);
        EXPECT_EQ(after.modified.tv_nsec, before[i].modified.tv_nsec);
    }
}

// A damaged volume is hostile input like any other: each of these gives records and exit statuses the tool knows,
// with one line on standard error per failure, never a crash. Each copy of the bare volume has one kilobyte
// overwritten with a pattern: its boot sector, or one of the MFT's records (mkntfs lays the MFT out from the
// volume's fifth cluster: the system files' records, the MFT's own, the volume's and the root folder's among them,
// then from record 64 the folders and hives written into it).
TEST(OfflineImageTest, DamagedVolumesGiveRecordsNeverACrash) {
    const TTempFolder folder;
    const std::vector<std::uint8_t> volume = FileBytes(Image("bare.ntfs"));
    constexpr std::size_t kDamaged = 1024;
    constexpr std::size_t kMft = 4 * 4096;
    std::vector<std::size_t> starts = {0};
    for (std::size_t record : {0, 3, 5, 6, 64, 65, 66, 68}) {
        starts.push_back(kMft + record * kDamaged);
    }
    for (const std::size_t start : starts) {
        SCOPED_TRACE("bytes " + std::to_string(start) + " on");
        std::vector<std::uint8_t> damaged = volume;
        for (std::size_t i = start; i < start + kDamaged; i += 7) {
            damaged[i] = static_cast<std::uint8_t>(damaged[i] ^ (0x5A + i));
        }
        const std::string path = folder / ("damaged-" + std::to_string(start));
        WriteFileBytes(path, damaged);
        const TRun run = RunTool({"--jsonl", path});
        ASSERT_TRUE(run.status == 0 || run.status == 1 || run.status == 2) << run.status << " " << run.err;
        const std::vector<json> records = Records(run.out);
        EXPECT_FALSE(records.empty());
        for (const json& record : records) {
            EXPECT_TRUE(record["source"].get<std::string>().starts_with(path));
        }
        std::string errors;
        for (const json& record : records) {
            for (const json& warning : record["warnings"]) {
                errors += "brennow-offline: warning: " + warning.get<std::string>() + "\n";
            }
            for (const json& factError : record["factErrors"]) {
                errors += "brennow-offline: " + factError["error"].get<std::string>() + "\n";
            }
            if (record["error"].is_string()) {
                errors += "brennow-offline: " + record["error"].get<std::string>() + "\n";
            }
        }
        EXPECT_EQ(run.err, errors);
    }
}
