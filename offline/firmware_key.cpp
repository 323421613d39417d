#include "firmware_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

struct TFileDescriptor {
    int fd;
    ~TFileDescriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

std::string CannotRead(int error) {
    if (error == EACCES || error == EPERM) {
        return "cannot read the MSDM table: permission denied (root only)";
    }
    return std::string("cannot read the MSDM table: ") + std::strerror(error);
}

}  // namespace

TFirmwareKey ReadFirmwareProductKey(const std::string& path) {
    // Not blocking: a FIFO given as the table must not hang the run; it is refused below.
    const TFileDescriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return {std::nullopt,
                    path == kMsdmTablePath ? "no MSDM table (this firmware keeps no product key)" : "no such file"};
        }
        return {std::nullopt, CannotRead(error)};
    }
    struct stat status {};
    if (fstat(file.fd, &status) != 0) {
        return {std::nullopt, CannotRead(errno)};
    }
    if (!S_ISREG(status.st_mode)) {
        return {std::nullopt, "not a table file"};
    }
    // One byte more than the limit tells a table that is too large from one that just fits.
    std::vector<std::uint8_t> bytes(kMsdmTableLimit + 1);
    std::size_t size = 0;
    while (size < bytes.size()) {
        const ssize_t got = read(file.fd, bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return {std::nullopt, CannotRead(errno)};
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    if (size > kMsdmTableLimit) {
        return {std::nullopt, "larger than " + std::to_string(kMsdmTableLimit) + " bytes: not an MSDM table"};
    }
    bytes.resize(size);
    return ProductKeyFromMsdm(bytes);
}
