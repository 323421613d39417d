#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hive_file.h"
#include "memory_file.h"

// The largest hive copied out of an image into memory by default; a larger one is refused with a message.
inline constexpr std::uint64_t kImageHiveLimit = std::uint64_t{1} << 30;

// One Windows installation found in a disk image, or one thing in it that cannot be read.
struct TImageInstallation {
    // The image as the user named it, then "#p" and the partition's number (partitions numbered as Linux numbers
    // them: an MBR's 1 to 4, its logical partitions from 5 on in their chain's order; a GPT's entry numbers): the
    // image alone for a volume without a partition table, or for what concerns the whole image.
    std::string source;
    // Where the volume starts in the image, in bytes; nothing for what concerns the whole image.
    std::optional<std::uint64_t> offset;
    // The hives, copied into memory and named by their place in the image ("disk.E01#p2/Windows/System32/config/
    // SOFTWARE"); `system` empty (no path) when no SYSTEM hive lies beside SOFTWARE.
    THiveLocation software;
    THiveLocation system;
    // Why the installation, or the image, cannot be read; empty when the hives are there.
    std::string error;
};

// Reads the image at `path` (see OpenDiskImage) read-only, walks its partition table (MBR with its extended
// partitions, GPT, or none: a bare volume) and calls `each` once per NTFS or FAT volume holding
// Windows/System32/config/SOFTWARE (each folder and file name in any case, every spelling tried in turn as the
// folder code does), in the order of the partitions, while its hives' memory files are open. A volume that cannot
// be read (a BitLocker-encrypted one, a partition past the image's end, a hive that cannot be read or is larger
// than `hiveLimit`) is one call with its error, and so is an image that cannot be opened, whose partition
// table is damaged, that is of no format known here, or that holds no Windows at all. Other volumes (another
// file system, none) are passed over.
void ReadImageInstallations(const std::string& path, const std::function<void(const TImageInstallation&)>& each,
                            std::uint64_t hiveLimit = kImageHiveLimit);
