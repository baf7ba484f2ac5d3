// SPDX-License-Identifier: MIT
#include "render/palette_entries.h"

namespace {

std::uint8_t Level(unsigned index, unsigned shift, unsigned bits)
{
    // The mask is held in 8 bits, as the described format's fields are.
    const auto mask = static_cast<std::uint8_t>(bits >= 8 ? 0xFFu : (1u << bits) - 1u);
    if (mask == 0) return 0;
    // A shift of 32 or more would be undefined on an unsigned, so it reads as level 0.
    const unsigned component = shift >= 32 ? 0u : (index >> shift) & mask;
    // Scales the level to 0..255. With 3 bits the mask is 7, and level 5 gives 5 * 255 / 7 = 182.
    return static_cast<std::uint8_t>(component * 255u / mask);
}

} // namespace

std::vector<PaletteColor> ComputePaletteEntries(const PaletteFormat& f)
{
    if (f.cColorBits > 8) return {};
    // Gives at most 1 << 8 = 256 entries; cColorBits 0 gives a single black entry.
    const unsigned n = 1u << f.cColorBits;
    std::vector<PaletteColor> entries(n);
    for (unsigned i = 0; i < n; ++i) {
        entries[i].red = Level(i, f.cRedShift, f.cRedBits);
        entries[i].green = Level(i, f.cGreenShift, f.cGreenBits);
        entries[i].blue = Level(i, f.cBlueShift, f.cBlueBits);
    }
    return entries;
}
