#include "msdm_table.h"

#include <cstring>

namespace {

constexpr std::size_t kHeaderSize = 36;  // the ACPI table header; the table's length is at byte 4
constexpr std::size_t kKeyOffset = 56;   // after the header and the MSDM's five 32-bit fields
constexpr std::size_t kKeyLength = 29;

}  // namespace

std::string ProductKeyFromMsdm(std::span<const std::uint8_t> table) {
    if (table.size() < kHeaderSize || std::memcmp(table.data(), "MSDM", 4) != 0) {
        throw EFirmwareKeyError("not an MSDM table");
    }
    const std::uint32_t length = table[4] | table[5] << 8 | table[6] << 16 | std::uint32_t{table[7]} << 24;
    if (length < kKeyOffset + kKeyLength || length > table.size()) {
        throw EFirmwareKeyError("the table's length (" + std::to_string(length) + " bytes, " +
                                std::to_string(table.size()) + " read) leaves no room for a key");
    }
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : table.first(length)) {
        sum += byte;
    }
    if (sum != 0) {
        throw EFirmwareKeyError("the MSDM table's checksum is wrong: the table is damaged");
    }
    std::string key(table.begin() + kKeyOffset, table.begin() + kKeyOffset + kKeyLength);
    for (const char c : key) {
        if (c < 0x21 || c > 0x7e) {
            throw EFirmwareKeyError("the MSDM table's key field is blank or not text");
        }
    }
    return key;
}
