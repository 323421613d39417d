#include "firmware_key.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

TFirmwareKey ReadFirmwareProductKey(const std::string& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int error = errno;
        if (error == ENOENT) {
            return {std::nullopt, "no MSDM table (this firmware keeps no product key)"};
        }
        if (error == EACCES) {
            return {std::nullopt, "cannot read the MSDM table: permission denied (root only)"};
        }
        return {std::nullopt, std::string("cannot read the MSDM table: ") + std::strerror(error)};
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ProductKeyFromMsdm(bytes);
}
