/*
 * Wraps an anonymous in-memory file. The constructor creates it or throws EImageError, Append
 * writes at its end, and Path names it through /proc/self/fd so code that opens by name can reach
 * it. A move leaves -1 in the source, so only one object closes the descriptor.
 */
#include "memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "image_error.h"

TMemoryFile::TMemoryFile() : fd_(memfd_create("brennow-hive", MFD_CLOEXEC)) {
    if (fd_ < 0) {
        throw EImageError(std::string("cannot make a file in memory: ") + std::strerror(errno));
    }
}

TMemoryFile::TMemoryFile(TMemoryFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TMemoryFile& TMemoryFile::operator=(TMemoryFile&& other) noexcept {
    // A self-move would otherwise close the descriptor this object keeps.
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

TMemoryFile::~TMemoryFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

void TMemoryFile::Append(const char* data, std::size_t size) {
    // write may take fewer bytes than asked; the loop moves past each partial write until all are
    // written.
    while (size > 0) {
        const ssize_t written = write(fd_, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw EImageError(std::string("cannot hold a hive in memory: ") + std::strerror(errno));
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::string TMemoryFile::Path() const {
    return "/proc/self/fd/" + std::to_string(fd_);
}
