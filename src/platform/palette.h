// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class DeviceContext;

struct PaletteEntry {
    std::uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// A logical palette. X11 true-colour visuals never need one and X has no
// system palette to map it into, so nothing here ever asks for one; the
// object and the two palette handlers stay so the form keeps its palette
// path whole, ready for an indexed visual, and tested without a display.
class Palette {
public:
    explicit Palette(std::vector<PaletteEntry> entries) : entries_(std::move(entries)) {}
    const std::vector<PaletteEntry>& Entries() const { return entries_; }

private:
    std::vector<PaletteEntry> entries_;
};

inline constexpr int GDI_ERROR = -1;

Palette* CreatePalette(const PaletteEntry* entries, std::uint16_t count);
Palette* SelectPalette(DeviceContext* dc, Palette* palette, bool forceBackground);
// Number of entries mapped into the system palette, or GDI_ERROR.
int RealizePalette(DeviceContext* dc);
bool UpdateColors(DeviceContext* dc);
bool DeleteObject(Palette* palette);

} // namespace platform
