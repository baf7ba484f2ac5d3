// SPDX-License-Identifier: MIT
#include "platform/palette.h"

#include <map>

namespace platform {
namespace {

// Which palette each device context has selected, keyed by pointer; SelectPalette sets entries and
// DeleteObject nulls them, and nothing here erases one.
std::map<const DeviceContext*, Palette*>& SelectedPalettes()
{
    static std::map<const DeviceContext*, Palette*> selected;
    return selected;
}

} // namespace

Palette* CreatePalette(const PaletteEntry* entries, std::uint16_t count)
{
    if (!entries || count == 0) return nullptr;
    return new Palette(std::vector<PaletteEntry>(entries, entries + count));
}

Palette* SelectPalette(DeviceContext* dc, Palette* palette, bool)
{
    if (!dc) return nullptr;
    auto& selected = SelectedPalettes();
    // operator[] inserts a null entry for a new context, so the first selection returns null.
    Palette* previous = selected[dc];
    selected[dc] = palette;
    return previous;
}

int RealizePalette(DeviceContext* dc)
{
    // True-colour X visuals have no system palette to map entries into.
    auto& selected = SelectedPalettes();
    auto it = selected.find(dc);
    // Fails for a null context, one never selected into, or one whose palette was deleted;
    // otherwise reports zero entries mapped.
    if (!dc || it == selected.end() || !it->second) return GDI_ERROR;
    return 0;
}

bool UpdateColors(DeviceContext* dc) { return dc != nullptr; }

bool DeleteObject(Palette* palette)
{
    if (!palette) return false;
    // Clearing every selection of the palette makes later RealizePalette calls on those contexts
    // fail instead of reading freed memory.
    for (auto& [dc, selected] : SelectedPalettes())
        if (selected == palette) selected = nullptr;
    delete palette;
    return true;
}

} // namespace platform
