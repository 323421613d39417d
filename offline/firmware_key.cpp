#include "firmware_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A file descriptor owned by one scope: closed once, on every path.
class TFileDescriptor {
  public:
    explicit TFileDescriptor(int fd) noexcept : fd_(fd) {}
    TFileDescriptor(TFileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }

    int get() const noexcept { return fd_; }

  private:
    int fd_;
};

[[noreturn]] void CannotRead(int error) {
    if (error == EACCES || error == EPERM) {
        throw EFirmwareKeyError("cannot read the MSDM table: permission denied (root only)");
    }
    throw EFirmwareKeyError(std::string("cannot read the MSDM table: ") + std::strerror(error));
}

}  // namespace

std::string ReadFirmwareProductKey(const std::string& path, TMsdmTableOrigin origin) {
    // Not blocking: a FIFO given as the table must not hang the run; it is refused below.
    const TFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        const int error = errno;
        if (error == ENOENT && origin == TMsdmTableOrigin::Firmware) {
            throw EFirmwareHoldsNoKey();
        }
        if (error == ENOENT) {
            throw EFirmwareKeyError("no such file");
        }
        CannotRead(error);
    }
    struct stat status {};
    if (fstat(file.get(), &status) != 0) {
        CannotRead(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw EFirmwareKeyError("not a table file");
    }
    // One byte more than the limit tells a table that is too large from one that just fits.
    std::vector<std::uint8_t> bytes(kMsdmTableLimit + 1);
    std::size_t size = 0;
    while (size < bytes.size()) {
        const ssize_t got = read(file.get(), bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            CannotRead(errno);
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    if (size > kMsdmTableLimit) {
        throw EFirmwareKeyError("larger than " + std::to_string(kMsdmTableLimit) + " bytes: not an MSDM table");
    }
    bytes.resize(size);
    return ProductKeyFromMsdm(bytes);
}
