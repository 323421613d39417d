#include "image_installations.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "disk_image.h"
#include "image_error.h"
#include "utf8_text.h"

namespace {

using TEach = std::function<void(const TImageInstallation&)>;

// A BitLocker volume's boot sector carries this signature where a file system's names itself.
constexpr std::string_view kBitLockerSignature = "-FVE-FS-";
constexpr std::size_t kBitLockerSignatureOffset = 3;

// The folders down to the hives, each matched in any case, and the hives in the last.
constexpr std::string_view kConfigPath[] = {"Windows", "System32", "config"};

// The smallest image read: one sector.
constexpr TSK_OFF_T kSectorSize = 512;

// The bytes copied at a time from a hive in the image to its memory file.
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// A file or folder of a volume: its metadata's address and its path from the volume's root, as the volume spells it.
struct TVolumeEntry {
    TSK_INUM_T address = 0;
    std::string path;
};

std::string Joined(const std::string& folder, std::string_view name) {
    return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

bool IsOfType(TSK_FS_INFO* volume, TSK_INUM_T address, TSK_FS_META_TYPE_ENUM type) {
    const TTskFile file(tsk_fs_file_open_meta(volume, nullptr, address));
    const bool isOfType = file && file->meta != nullptr && file->meta->type == type;
    tsk_error_reset();
    return isOfType;
}

// Every entry of `folder` named `name` in any case whose metadata is of `type`: the exact spelling first, then the
// others in name order, so that a volume always gives the same answer. Deleted entries are passed over.
std::vector<TVolumeEntry> EntriesIgnoringCase(TSK_FS_INFO* volume, const TVolumeEntry& folder, std::string_view name,
                                              TSK_FS_META_TYPE_ENUM type) {
    tsk_error_reset();
    const TTskDirectory directory(tsk_fs_dir_open_meta(volume, folder.address));
    if (!directory) {
        tsk_error_reset();
        return {};
    }
    std::vector<TVolumeEntry> entries;
    const std::size_t count = tsk_fs_dir_getsize(directory.get());
    for (std::size_t i = 0; i < count; ++i) {
        const TSK_FS_NAME* entry = tsk_fs_dir_get_name(directory.get(), i);
        if (entry == nullptr || entry->name == nullptr || (entry->flags & TSK_FS_NAME_FLAG_ALLOC) == 0 ||
            !EqualIgnoringAsciiCase(entry->name, name)) {
            continue;
        }
        const bool seen = std::any_of(entries.begin(), entries.end(),
                                      [&](const TVolumeEntry& e) { return e.address == entry->meta_addr; });
        if (!seen && IsOfType(volume, entry->meta_addr, type)) {
            entries.push_back({entry->meta_addr, Joined(folder.path, entry->name)});
        }
    }
    tsk_error_reset();
    const auto exactFirst = [&](const TVolumeEntry& a, const TVolumeEntry& b) {
        const bool aExact = a.path.ends_with(name);
        const bool bExact = b.path.ends_with(name);
        return aExact != bExact ? aExact : a.path < b.path;
    };
    std::sort(entries.begin(), entries.end(), exactFirst);
    return entries;
}

// The folder holding the SOFTWARE hive down the folders `names` below `folder`, and the hive: every spelling is tried
// (a volume may hold an empty "WINDOWS" beside the "winDows" that has the hives).
struct THiveEntries {
    TVolumeEntry config;
    TVolumeEntry software;
};

std::optional<THiveEntries> SoftwareBelow(TSK_FS_INFO* volume, const TVolumeEntry& folder,
                                          std::span<const std::string_view> names) {
    if (names.empty()) {
        const auto software = EntriesIgnoringCase(volume, folder, "SOFTWARE", TSK_FS_META_TYPE_REG);
        return software.empty() ? std::nullopt : std::optional<THiveEntries>({folder, software.front()});
    }
    for (const TVolumeEntry& next : EntriesIgnoringCase(volume, folder, names.front(), TSK_FS_META_TYPE_DIR)) {
        if (auto found = SoftwareBelow(volume, next, names.subspan(1))) {
            return found;
        }
    }
    return std::nullopt;
}

// The file's bytes copied into a new memory file; refused when larger than `limit`.
TMemoryFile CopiedOut(TSK_FS_INFO* volume, const TVolumeEntry& entry, const std::string& shownName,
                      std::uint64_t limit) {
    tsk_error_reset();
    const TTskFile file(tsk_fs_file_open_meta(volume, nullptr, entry.address));
    if (!file || file->meta == nullptr) {
        throw EImageError(WithTskReason(shownName + ": cannot read from the image"));
    }
    const TSK_OFF_T size = file->meta->size;
    if (size < 0 || static_cast<std::uint64_t>(size) > limit) {
        throw EImageError(shownName + ": " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
                          " a hive read from an image may hold");
    }
    TMemoryFile copy;
    std::vector<char> chunk(std::min<std::size_t>(kCopyChunk, static_cast<std::size_t>(size)));
    for (TSK_OFF_T done = 0; done < size;) {
        const std::size_t wanted = std::min<std::size_t>(chunk.size(), static_cast<std::size_t>(size - done));
        const ssize_t got = tsk_fs_file_read(file.get(), done, chunk.data(), wanted, TSK_FS_FILE_READ_FLAG_NONE);
        if (got <= 0) {
            throw EImageError(
                WithTskReason(shownName + ": cannot read from the image at byte " + std::to_string(done)));
        }
        copy.Append(chunk.data(), static_cast<std::size_t>(got));
        done += got;
    }
    return copy;
}

// The start of the volume's boot sector, where a file system (or BitLocker) names itself. Raises EImageError when it
// cannot be read: the image is cut short, or a segment of it is missing.
std::array<char, kBitLockerSignatureOffset + kBitLockerSignature.size()> BootSectorStart(TSK_IMG_INFO* image,
                                                                                         TSK_OFF_T offset,
                                                                                         const std::string& source) {
    std::array<char, kBitLockerSignatureOffset + kBitLockerSignature.size()> start{};
    tsk_error_reset();
    if (tsk_img_read(image, offset, start.data(), start.size()) != static_cast<ssize_t>(start.size())) {
        throw EImageError(WithTskReason(source + ": cannot read the volume's first sector (the image is cut short, "
                                                 "or a segment of it is missing)"));
    }
    return start;
}

// The installation on the volume at `offset`, given to `each`; false when the volume holds none (no NTFS or FAT file
// system, or no SOFTWARE hive where Windows keeps it).
bool ReadVolume(TSK_IMG_INFO* image, TSK_OFF_T offset, const std::string& source, std::uint64_t hiveLimit,
                const TEach& each) {
    TImageInstallation installation;
    installation.source = source;
    installation.offset = static_cast<std::uint64_t>(offset);
    try {
        const auto bootSector = BootSectorStart(image, offset, source);
        if (std::string_view(&bootSector[kBitLockerSignatureOffset], kBitLockerSignature.size()) ==
            kBitLockerSignature) {
            installation.error = source +
                                 ": a BitLocker-encrypted volume: its files cannot be read without its key, "
                                 "which this tool does not use";
        }
    } catch (const EImageError& error) {
        installation.error = error.what();
    }
    if (!installation.error.empty()) {
        each(installation);
        return true;
    }
    tsk_error_reset();
    const TTskFileSystem volume(tsk_fs_open_img(image, offset, TSK_FS_TYPE_DETECT));
    tsk_error_reset();
    if (!volume || !(TSK_FS_TYPE_ISNTFS(volume->ftype) || TSK_FS_TYPE_ISFAT(volume->ftype))) {
        return false;
    }
    const auto hives = SoftwareBelow(volume.get(), {volume->root_inum, {}}, kConfigPath);
    if (!hives) {
        return false;
    }
    std::optional<TMemoryFile> software;
    std::optional<TMemoryFile> system;
    try {
        const std::string softwareName = source + "/" + hives->software.path;
        software = CopiedOut(volume.get(), hives->software, softwareName, hiveLimit);
        installation.software = THiveLocation(software->Path(), softwareName);
        const auto systems = EntriesIgnoringCase(volume.get(), hives->config, "SYSTEM", TSK_FS_META_TYPE_REG);
        if (!systems.empty()) {
            const std::string systemName = source + "/" + systems.front().path;
            system = CopiedOut(volume.get(), systems.front(), systemName, hiveLimit);
            installation.system = THiveLocation(system->Path(), systemName);
        }
    } catch (const EImageError& error) {
        installation.error = error.what();
    }
    each(installation);
    return true;
}

// The partition's number as Linux gives it: an MBR's primary entries 1 to 4 by slot, its logical partitions from 5
// on, one per table of the extended chain; any other table's entries by their slot from 1.
unsigned PartitionNumber(const TSK_VS_INFO& table, const TSK_VS_PART_INFO& partition) {
    if (table.vstype == TSK_VS_TYPE_DOS && partition.table_num > 0) {
        return 4u + static_cast<unsigned>(partition.table_num);
    }
    return static_cast<unsigned>(partition.slot_num) + 1u;
}

// How many digits `name` ends in.
std::size_t TrailingDigits(std::string_view name) {
    std::size_t digits = 0;
    while (digits < name.size() && name[name.size() - 1 - digits] >= '0' && name[name.size() - 1 - digits] <= '9') {
        ++digits;
    }
    return digits;
}

// The name of segment `number` of a set whose segment `name` ends in its number ("disk.001", "disk.E01").
std::string SegmentName(const std::string& name, unsigned long number) {
    const std::size_t digits = TrailingDigits(name);
    std::string suffix = std::to_string(number);
    if (suffix.size() < digits) {
        suffix.insert(0, digits - suffix.size(), '0');
    }
    return name.substr(0, name.size() - digits) + suffix;
}

// A set of segments (split raw, E01) that the Sleuth Kit found up to a gap, with segments after the gap: the first one
// missing. Nothing for a whole set, or one whose names end in no number.
std::optional<std::string> MissingSegment(const TSK_IMG_INFO& image) {
    if (!(TSK_IMG_TYPE_ISRAW(image.itype) || TSK_IMG_TYPE_ISEWF(image.itype)) || image.num_img < 1 ||
        image.images == nullptr) {
        return std::nullopt;
    }
    const std::string first = image.images[0];
    const std::string last = image.images[image.num_img - 1];
    const std::size_t digits = TrailingDigits(first);
    if (digits == 0 || digits > 9 || TrailingDigits(last) != digits) {
        return std::nullopt;
    }
    const unsigned long missing =
        std::stoul(first.substr(first.size() - digits)) + static_cast<unsigned long>(image.num_img);
    struct stat status {};
    if (stat(SegmentName(last, missing + 1).c_str(), &status) != 0) {
        return std::nullopt;
    }
    return SegmentName(last, missing);
}

std::string UnknownFormat(const std::string& path) {
    return path +
           ": unknown format, or a damaged image: neither a registry hive nor a disk image, partition table or "
           "file system this tool reads";
}

// Why nothing could be read from an image without a partition table or file system the Sleuth Kit takes: what its
// first sectors look like (an MBR's or a boot sector's signature, or a GPT's).
std::string WithoutLayout(TSK_IMG_INFO* image, const std::string& path, const std::string& tableError) {
    std::array<unsigned char, 1024> start{};
    const ssize_t got = tsk_img_read(image, 0, reinterpret_cast<char*>(start.data()), start.size());
    tsk_error_reset();
    const bool mbrSignature = got >= 512 && start[510] == 0x55 && start[511] == 0xAA;
    const bool gptSignature = got >= 520 && std::string_view(reinterpret_cast<char*>(&start[512]), 8) == "EFI PART";
    if (mbrSignature || gptSignature) {
        return path +
               ": neither a partition table nor a file system can be read in it (damaged, or the image is cut "
               "short)" +
               (tableError.empty() ? "" : ": " + tableError);
    }
    return UnknownFormat(path);
}

// The partition tables Windows disks hold, tried in turn: GPT first, as a GPT disk also holds an MBR (its protective
// one). Not the Sleuth Kit's own detection, whose failed tries leave memory behind.
constexpr TSK_VS_TYPE_ENUM kPartitionTables[] = {TSK_VS_TYPE_GPT, TSK_VS_TYPE_DOS};

// The image's partition table; nothing, and the last table's error in `error`, when none is there.
TTskVolumeSystem OpenPartitionTable(TSK_IMG_INFO* image, std::string& error) {
    for (const TSK_VS_TYPE_ENUM type : kPartitionTables) {
        tsk_error_reset();
        if (TTskVolumeSystem table(tsk_vs_open(image, 0, type)); table) {
            return table;
        }
        error = TakeTskError();
    }
    return nullptr;
}

// Each partition of `table` that is in use, in the table's order: its installation, or why it cannot be read.
void ReadPartitions(TSK_IMG_INFO* image, const TSK_VS_INFO& table, const std::string& path, std::uint64_t hiveLimit,
                    const TEach& each) {
    const auto imageSize = static_cast<std::uint64_t>(image->size);
    for (TSK_PNUM_T i = 0; i < table.part_count; ++i) {
        const TSK_VS_PART_INFO* partition = tsk_vs_part_get(&table, i);
        if (partition == nullptr || (partition->flags & TSK_VS_PART_FLAG_ALLOC) == 0) {
            continue;
        }
        const std::string source = path + "#p" + std::to_string(PartitionNumber(table, *partition));
        // A table may claim any sizes: a sum or product past 64 bits is past the image's end too.
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        std::uint64_t end = 0;
        const bool offsetFits = !__builtin_mul_overflow(partition->start, table.block_size, &offset) &&
                                !__builtin_add_overflow(offset, table.offset, &offset);
        const bool beyond = !offsetFits || __builtin_mul_overflow(partition->len, table.block_size, &length) ||
                            __builtin_add_overflow(offset, length, &end) || end > imageSize;
        if (beyond) {
            TImageInstallation cut;
            cut.source = source;
            cut.offset = offsetFits ? std::optional(offset) : std::nullopt;
            cut.error = source + ": the partition ends past the image's end (" + std::to_string(imageSize) +
                        " bytes): the image is cut short, or a segment of it is missing";
            each(cut);
            continue;
        }
        ReadVolume(image, static_cast<TSK_OFF_T>(offset), source, hiveLimit, each);
    }
}

}  // namespace

void ReadImageInstallations(const std::string& path, const TEach& each, std::uint64_t hiveLimit) {
    bool any = false;
    const TEach counted = [&](const TImageInstallation& installation) {
        any = true;
        each(installation);
    };
    const auto failure = [&](std::string error) {
        TImageInstallation installation;
        installation.source = path;
        installation.error = std::move(error);
        counted(installation);
    };
    TTskImage image;
    try {
        image = OpenDiskImage(path);
    } catch (const EImageError& error) {
        failure(error.what());
        return;
    }
    if (const auto missing = MissingSegment(*image)) {
        failure(path + ": segment " + *missing + " of the image is missing");
        return;
    }
    if (image->size < kSectorSize) {
        failure(UnknownFormat(path));
        return;
    }
    std::string tableError;
    const TTskVolumeSystem table = OpenPartitionTable(image.get(), tableError);
    if (!table) {
        if (!ReadVolume(image.get(), 0, path, hiveLimit, counted)) {
            tsk_error_reset();
            const TTskFileSystem volume(tsk_fs_open_img(image.get(), 0, TSK_FS_TYPE_DETECT));
            tsk_error_reset();
            if (!volume) {
                failure(WithoutLayout(image.get(), path, tableError));
            }
        }
    } else {
        ReadPartitions(image.get(), *table, path, hiveLimit, counted);
    }
    if (!any) {
        failure(path +
                ": no Windows installation in the image (no NTFS or FAT volume holds "
                "Windows/System32/config/SOFTWARE)");
    }
}
