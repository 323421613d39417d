#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::u16string_view kProductKeyAlphabet = u"BCDFGHJKMPQRTVWXY2346789";

// The 29-character key ("XXXXX-XXXXX-XXXXX-XXXXX-XXXXX") held in bytes 52 to 66 of "DigitalProductId".
// Empty when the bytes are too few to hold it.
std::u16string DecodeProductKey(std::span<const std::uint8_t> digitalProductId);

// Windows 8 and later mark a key stored in their own layout with bit 3 of byte 66.
bool HasWindows8KeyLayout(std::span<const std::uint8_t> digitalProductId);

// The key as Windows 8 and later store it: the flag bit is cleared, the 25 base-24 digits are found as for
// DecodeProductKey, and the most significant of them is no character but the place (0 to 23) at which an
// "N" stands among the other 24. Empty when the bytes are too few to hold it.
std::u16string DecodeWindows8ProductKey(std::span<const std::uint8_t> digitalProductId);

// Why `digitalProductId` holds no key: it is empty, too short for the key's bytes, or they are all zero (the
// layout flag aside); null when it holds one.
const char* MissingKeyReason(std::span<const std::uint8_t> digitalProductId);

// The key in the layout its value declares: Windows 8's when the flag says so, else the older one.
std::u16string DecodeProductKeyAsDeclared(std::span<const std::uint8_t> digitalProductId);
