/*
 * Tests the product-key decoders against keys worked out outside this code, against a second
 * long-division decoder kept here, and against random values. ValueWithKey places fifteen key
 * bytes at offset 52 of a filled value, so only those bytes should decide the key.
 * Windows8KeyBytes runs the newer layout's rules backwards to build inputs whose decoded key is
 * known. MissingKeyReason is checked for its three reasons and for the null it gives once any key
 * bit is set beside the layout flag.
 */
#include "product_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kFirstKeyByte = 52;
constexpr std::size_t kKeyByteCount = 15;
// 52 + 15 = 67 bytes is the smallest value that holds byte 66, the last key byte; one byte fewer
// must decode to the empty text.
constexpr std::size_t kMinimumSize = kFirstKeyByte + kKeyByteCount;

// A whole value of `size` bytes filled with `filler`, the fifteen key bytes set to `keyBytes`.
std::vector<std::uint8_t> ValueWithKey(const std::array<std::uint8_t, kKeyByteCount>& keyBytes,
                                       std::size_t size = kMinimumSize, std::uint8_t filler = 0xbd) {
    // The filler defaults to 0xbd rather than zero, so a decoder that read bytes outside 52 to 66
    // would get a different key.
    std::vector<std::uint8_t> value(size, filler);
    for (std::size_t i = 0; i < kKeyByteCount; ++i) {
        value[kFirstKeyByte + i] = keyBytes[i];
    }
    return value;
}

// A second way to the same key: the number held as four 32-bit limbs, divided with 64-bit arithmetic,
// and the hyphens put in after the 25 digits are known.
std::u16string ReferenceKey(const std::vector<std::uint8_t>& value) {
    std::array<std::uint32_t, 4> limbs{};
    for (std::size_t i = 0; i < kKeyByteCount; ++i) {
        // Byte i goes into limb i/4 at shift 8*(i%4). Byte 14 lands in limb 3 at bits 16 to 23, so
        // the 120-bit number fits the four limbs.
        limbs[i / 4] |= std::uint32_t{value[kFirstKeyByte + i]} << (8 * (i % 4));
    }
    std::u16string digits(25, u'?');
    // Digits come out least significant first, so they are written from position 24 down to 0;
    // `d-- > 0` stops the unsigned index after 0 without wrapping.
    for (std::size_t d = 25; d-- > 0;) {
        std::uint64_t remainder = 0;
        for (std::size_t l = limbs.size(); l-- > 0;) {
            // The remainder is below 24, so (remainder << 32) | limb stays below 24 * 2^32 and
            // fits 64 bits; dividing limb by limb from the top is long division by 24.
            const std::uint64_t current = (remainder << 32) | limbs[l];
            limbs[l] = static_cast<std::uint32_t>(current / 24);
            remainder = current % 24;
        }
        // Whatever is left in the limbs after 25 divisions is dropped, as the "all ones" case
        // expects.
        digits[d] = kProductKeyAlphabet[remainder];
    }
    std::u16string key;
    for (std::size_t group = 0; group < 5; ++group) {
        if (group != 0) {
            key += u'-';
        }
        // Five groups of five joined by four hyphens give the 29 characters the tests assert.
        key += digits.substr(group * 5, 5);
    }
    return key;
}

std::vector<std::uint8_t> RandomBytes(std::mt19937& random, std::size_t size) {
    // The distribution takes int because the standard does not allow uniform_int_distribution over
    // char-sized types; each draw is narrowed afterwards.
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(byte(random));
    }
    return bytes;
}

TEST(DecodeProductKeyTest, KnownKeys) {
    // Expected keys computed with Python's integers, outside this code:
    //   n = int.from_bytes(bytes(keyBytes), "little"); 25 times: n, r = divmod(n, 24), take
    //   "BCDFGHJKMPQRTVWXY2346789"[r]; reverse the digits and join groups of five with "-".
    struct Case {
        const char* name;
        std::array<std::uint8_t, kKeyByteCount> keyBytes;
        std::u16string_view expected;
    };
    // Traced for "first carry": 24 divides once to remainder 0 ('B') and then to remainder 1
    // ('C'), giving "...BBBCB".
    const Case cases[] = {
        {"all zero", {}, u"BBBBB-BBBBB-BBBBB-BBBBB-BBBBB"},
        {"one", {1}, u"BBBBB-BBBBB-BBBBB-BBBBB-BBBBC"},
        {"last digit value", {23}, u"BBBBB-BBBBB-BBBBB-BBBBB-BBBB9"},
        {"first carry", {24}, u"BBBBB-BBBBB-BBBBB-BBBBB-BBBCB"},
        {"counting bytes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, u"QWXBG-9RBY2-MCG7P-KT6GW-XP4VP"},
        {"top bit of byte 66 takes part",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80},
         u"3KQW2-FMRY9-TVVGD-HW9W8-9TFVM"},
        {"all ones: digits above the 25th dropped",
         {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
         u"TW7HQ-JY9P9-CFDMG-RH9H7-9BKDX"},
    };
    // Both decoders are held to each expected key, so a failure shows which of them disagrees.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> value = ValueWithKey(c.keyBytes);
        EXPECT_EQ(DecodeProductKey(value), c.expected);
        EXPECT_EQ(ReferenceKey(value), c.expected);
    }
}

TEST(DecodeProductKeyTest, RandomBytesGiveWellFormedKeysAndLeaveTheInputAlone) {
    // A fixed seed makes every failing round repeat.
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const std::vector<std::uint8_t> value =
            RandomBytes(random, kMinimumSize + static_cast<std::size_t>(round % 90));
        const std::vector<std::uint8_t> before = value;

        const std::u16string key = DecodeProductKey(value);

        ASSERT_EQ(key.size(), 29u) << "key: " << testing::PrintToString(key);
        for (std::size_t p = 0; p < key.size(); ++p) {
            // The hyphens stand at 5, 11, 17 and 23: one after each of the first four groups of
            // five.
            const bool separator = p == 5 || p == 11 || p == 17 || p == 23;
            if (separator) {
                EXPECT_EQ(key[p], u'-') << "position " << p;
            } else {
                EXPECT_NE(kProductKeyAlphabet.find(key[p]), std::u16string_view::npos) << "position " << p;
            }
        }
        EXPECT_EQ(key, ReferenceKey(value));
        // The input must come back unchanged, and decoding it again must give the same key.
        EXPECT_EQ(value, before);
        EXPECT_EQ(DecodeProductKey(value), key);
    }
}

TEST(DecodeProductKeyTest, BytesOutsideTheKeyHaveNoInfluence) {
    std::mt19937 random(7);
    const std::array<std::uint8_t, kKeyByteCount> keyBytes = {0x3e, 0x91, 0x07, 0xc4, 0x5a, 0xff, 0x00, 0x12,
                                                              0x80, 0x6d, 0xb3, 0x29, 0xe8, 0x44, 0x9c};
    // The expected key comes from the smallest value with zero filler, and is then compared
    // against size 164 with three fillers and with random bytes around the key.
    const std::u16string expected = DecodeProductKey(ValueWithKey(keyBytes, kMinimumSize, 0x00));
    ASSERT_EQ(expected.size(), 29u);

    const std::uint8_t fillers[] = {0x00, 0xff, 0xbd};
    for (const std::uint8_t filler : fillers) {
        SCOPED_TRACE(static_cast<int>(filler));
        EXPECT_EQ(DecodeProductKey(ValueWithKey(keyBytes, 164, filler)), expected);
    }
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::uint8_t> value = RandomBytes(random, 164);
        std::copy(keyBytes.begin(), keyBytes.end(), value.begin() + kFirstKeyByte);
        EXPECT_EQ(DecodeProductKey(value), expected);
    }
}

TEST(DecodeProductKeyTest, TooFewBytesGiveTheEmptyText) {
    // The sizes are 0, 1, 52 (no key byte at all) and 66 (every key byte but the last).
    const std::size_t sizes[] = {0, 1, kFirstKeyByte, kMinimumSize - 1};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> value(size, 0x5a);
        EXPECT_EQ(DecodeProductKey(value), u"");
    }
    // 67 zero bytes are enough to decode a full key, even though MissingKeyReason reports such a
    // value as all zero.
    EXPECT_EQ(DecodeProductKey(std::vector<std::uint8_t>(kMinimumSize, 0)).size(), 29u);
}

// The newer layout, built the other way round from its rules: the place of the "N" is the most significant
// of the 25 base-24 digits, the 24 other characters follow it, and bit 3 of byte 66 is set.
std::array<std::uint8_t, kKeyByteCount> Windows8KeyBytes(std::u16string_view characters24, unsigned markerPlace) {
    // `digits{markerPlace}` sets digits[0] to the place and value-initializes the other 24 to
    // zero.
    std::array<unsigned, 25> digits{markerPlace};
    for (std::size_t i = 0; i < characters24.size(); ++i) {
        // Each character goes to i + 1 because digit 0, the most significant, is the place of the
        // "N".
        digits[i + 1] = static_cast<unsigned>(kProductKeyAlphabet.find(characters24[i]));
    }
    std::array<std::uint8_t, kKeyByteCount> bytes{};
    for (const unsigned digit : digits) {
        // bytes = bytes * 24 + digit, little-endian
        unsigned carry = digit;
        for (std::uint8_t& b : bytes) {
            // At most 255 * 24 + carry, which unsigned holds easily; the low byte stays and the
            // rest carries into the next, more significant byte.
            const unsigned value = b * 24u + carry;
            b = static_cast<std::uint8_t>(value & 0xff);
            carry = value >> 8;
        }
    }
    // Bit 3 of the last key byte is bit 115 of the number. 25 base-24 digits stay below 24^25,
    // which is under 2^115, so setting the flag with |= never touches a digit.
    bytes[kKeyByteCount - 1] |= 0x08;
    return bytes;
}

TEST(DecodeWindows8ProductKeyTest, TheNStandsWhereTheFirstDigitSays) {
    // The expected keys and the first three byte strings were worked out by hand (with Python's integers):
    // 24^24 * place + the 24 characters' digits, little-endian, byte 66 | 0x08.
    struct Case {
        const char* name;
        std::array<std::uint8_t, kKeyByteCount> keyBytes;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {"only the flag", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08}, u"NBBBB-BBBBB-BBBBB-BBBBB-BBBBB"},
        {"one", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08}, u"NBBBB-BBBBB-BBBBB-BBBBB-BBBBC"},
        {"N before the last",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x37, 0x9c, 0x94, 0x70, 0xe8, 0x0d},
         u"BBBBB-BBBBB-BBBBB-BBBBB-BBBNB"},
        {"N sixth",
         {0xbf, 0x61, 0xd6, 0xf5, 0xc4, 0xd9, 0x5e, 0x7c, 0x0f, 0xdd, 0x29, 0x4d, 0xc6, 0x4b, 0x09},
         u"CDFGH-NJKMP-QRTVW-XY234-67899"},
        {"built from the rules", Windows8KeyBytes(u"XY2346789BCDFGHJKMPQRTVW", 17), u"XY234-6789B-CDFGH-JKNMP-QRTVW"},
        {"built, N first", Windows8KeyBytes(u"99999999999999999999999Y", 0), u"N9999-99999-99999-99999-9999Y"},
    };
    // The builder is held to the hand-worked bytes of the third case (place 23, twenty-four 'B's)
    // so that the two built cases can be trusted.
    EXPECT_EQ(Windows8KeyBytes(std::u16string(24, u'B'), 23), cases[2].keyBytes) << "the builder agrees by hand";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At size 164 the flag has to be found among other bytes, not just at the value's end.
        const std::vector<std::uint8_t> value = ValueWithKey(c.keyBytes, 164);
        EXPECT_TRUE(HasWindows8KeyLayout(value));
        EXPECT_EQ(DecodeWindows8ProductKey(value), c.expected);
    }
}

TEST(DecodeWindows8ProductKeyTest, FlagIsBit3OfByte66Only) {
    std::array<std::uint8_t, kKeyByteCount> keyBytes{};
    // 0xf7 sets every bit but bit 3 and must read as unflagged; 0x0f has bit 3 and must read as
    // flagged.
    const std::pair<std::uint8_t, bool> cases[] = {{0x00, false}, {0x08, true}, {0xf7, false}, {0x0f, true}};
    for (const auto& [byte66, flagged] : cases) {
        SCOPED_TRACE(static_cast<int>(byte66));
        keyBytes.back() = byte66;
        EXPECT_EQ(HasWindows8KeyLayout(ValueWithKey(keyBytes)), flagged);
    }
    // A value one byte short reports no flag even when every byte is 0xff.
    EXPECT_FALSE(HasWindows8KeyLayout(std::vector<std::uint8_t>(kMinimumSize - 1, 0xff)));
    EXPECT_EQ(DecodeWindows8ProductKey(std::vector<std::uint8_t>(kMinimumSize - 1, 0xff)), u"");
}

TEST(DecodeWindows8ProductKeyTest, RandomBytesGiveWellFormedKeysWithOneN) {
    std::mt19937 random(115);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const std::vector<std::uint8_t> value = RandomBytes(random, kMinimumSize);
        const std::vector<std::uint8_t> before = value;
        const std::u16string key = DecodeWindows8ProductKey(value);
        ASSERT_EQ(key.size(), 29u) << testing::PrintToString(key);
        // The alphabet holds no 'N', so exactly one 'N' means it came from the place digit alone.
        EXPECT_EQ(std::count(key.begin(), key.end(), u'N'), 1) << testing::PrintToString(key);
        EXPECT_EQ(std::count(key.begin(), key.end(), u'-'), 4);
        EXPECT_EQ(value, before);
    }
}

// Key bytes of zero hold no key, whatever the layout flag says; one bit elsewhere is a key.
TEST(MissingKeyReasonTest, NoneStoredTooShortOrAllZero) {
    std::vector<std::uint8_t> flagged(164, 0);
    // Only the layout flag is set, so every key bit is zero once the flag is set aside.
    flagged[66] = 0x08;
    std::vector<std::uint8_t> oneBit(164, 0);
    // Byte 60 lies inside bytes 52 to 66, so this one bit counts as a key.
    oneBit[60] = 0x01;
    std::vector<std::uint8_t> flagAndBit = flagged;
    // Bit 0 of byte 66 sits beside the flag and is key data, so this value holds a key.
    flagAndBit[66] |= 0x01;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "no DigitalProductId is stored"},
        {"66 bytes", std::vector<std::uint8_t>(66, 7), "DigitalProductId is too short to hold a key"},
        {"all zero", std::vector<std::uint8_t>(164, 0), "the key bytes of DigitalProductId are all zero"},
        {"all zero but the layout flag", flagged, "the key bytes of DigitalProductId are all zero"},
        {"one bit in the key", oneBit, nullptr},
        {"one bit beside the flag", flagAndBit, nullptr},
    };
    for (const Case& c : cases) {
        const char* reason = MissingKeyReason(c.bytes);
        // Whether a reason was given is compared first, and the texts only when both sides have
        // one.
        EXPECT_EQ(reason == nullptr, c.reason == nullptr) << c.name;
        if (reason != nullptr && c.reason != nullptr) {
            EXPECT_STREQ(reason, c.reason) << c.name;
        }
    }
}

}  // namespace
