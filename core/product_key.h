#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::u16string_view kProductKeyAlphabet = u"BCDFGHJKMPQRTVWXY2346789";

// The 29-character key ("XXXXX-XXXXX-XXXXX-XXXXX-XXXXX") held in bytes 52 to 66 of "DigitalProductId".
// Empty when the bytes are too few to hold it.
std::u16string DecodeProductKey(std::span<const std::uint8_t> digitalProductId);
