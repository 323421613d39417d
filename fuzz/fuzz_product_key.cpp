// DecodeProductKey on any bytes, checked against the same key computed from a 128-bit integer.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "product_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);
    const std::u16string key = DecodeProductKey(input);
    Require(std::vector<std::uint8_t>(data, data + size) == input, "input left as it was");
    if (size < 67) {
        Require(key.empty(), "too few bytes give no key");
        return 0;
    }

    unsigned __int128 number = 0;
    for (std::size_t i = 67; i-- > 52;) {
        number = number << 8 | data[i];
    }
    std::u16string expected(29, u'-');
    for (std::size_t position = 29; position-- > 0;) {
        if ((position + 1) % 6 != 0) {
            expected[position] = kProductKeyAlphabet[static_cast<std::size_t>(number % 24)];
            number /= 24;
        }
    }
    Require(key == expected, "key text");
    Require(DecodeProductKey(input) == key, "decoding twice gives the same key");
    return 0;
}
