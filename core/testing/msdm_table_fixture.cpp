/*
 * Builds test tables byte by byte. Each has a zeroed 56-byte head with the length little-endian at
 * bytes 4 to 7, then the key. A checksum byte makes the covered bytes sum to zero modulo 256.
 */
#include "msdm_table_fixture.h"

#include <algorithm>

std::vector<std::uint8_t> MsdmTable(std::string_view key, std::uint32_t length, std::string_view signature) {
    std::vector<std::uint8_t> table(56, 0);
    std::copy(signature.begin(), signature.end(), table.begin());
    for (std::size_t i = 0; i < 4; ++i) {
        table[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    table[8] = 3;                                  // revision
    std::copy_n("BRNNOW", 6, table.begin() + 10);  // OEM id
    table[36] = 1;                                 // version
    table[44] = 1;                                 // data type
    table[52] = static_cast<std::uint8_t>(key.size());
    table.resize(56 + key.size());
    std::copy(key.begin(), key.end(), table.begin() + 56);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(length, table.size()); ++i) {
        sum += table[i];
    }
    // The sum was taken while byte 9 was still zero, so its negation balances it. With length 85,
    // the sum covers the head plus a 29-character key.
    table[9] = static_cast<std::uint8_t>(-sum);
    return table;
}

std::vector<std::uint8_t> DamagedMsdmTable(std::string_view key) {
    std::vector<std::uint8_t> table = MsdmTable(key);
    table[56] ^= 0x02;
    return table;
}
