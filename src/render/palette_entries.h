// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

// The colour fields of a described pixel format that a palette is built from.
struct PaletteFormat {
    std::uint8_t cColorBits = 0;
    std::uint8_t cRedBits = 0, cRedShift = 0;
    std::uint8_t cGreenBits = 0, cGreenShift = 0;
    std::uint8_t cBlueBits = 0, cBlueShift = 0;
};

// One entry of a logical palette: the three levels and a flags byte.
struct PaletteColor {
    std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
    friend bool operator==(const PaletteColor&, const PaletteColor&) = default;
};

// 2^cColorBits entries spreading each component's levels over 0..255
// (level * 255 / mask, truncated), flags 0. A component of zero bits has mask
// 0 and gets 0 rather than a division by zero. Formats of more than 8 colour
// bits never need a palette: none is built.
std::vector<PaletteColor> ComputePaletteEntries(const PaletteFormat& format);
