/*
 * Tells a disk image from a folder or hive file by content alone. stat decides first: a block
 * device is an image, and anything other than a regular file is not. A regular file is an image
 * unless its first four bytes are the hive signature.
 */
#include "image_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace {

constexpr std::array<char, 4> kHiveSignature = {'r', 'e', 'g', 'f'};

}  // namespace

TFileDescriptor::~TFileDescriptor() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

int OpenReadOnly(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    // O_NOATIME fails with EPERM when the caller neither owns the file nor is privileged. Only
    // then is the open retried without it; other errors return -1 unchanged.
    return fd >= 0 || errno != EPERM ? fd : open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool IsDiskImage(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return false;
    }
    if (S_ISBLK(status.st_mode)) {
        return true;
    }
    if (!S_ISREG(status.st_mode)) {
        return false;
    }
    const TFileDescriptor file(OpenReadOnly(path));
    if (file.Get() < 0) {
        return false;
    }
    std::array<char, kHiveSignature.size()> start{};
    const ssize_t got = pread(file.Get(), start.data(), start.size(), 0);
    // A file shorter than four bytes, or one whose read fails, counts as an image.
    return got != static_cast<ssize_t>(start.size()) || start != kHiveSignature;
}
