// SPDX-License-Identifier: MIT
#include "platform/qt/caption_font.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include <fontconfig/fontconfig.h>

#include <cstdio>

namespace platform::qt {

bool InstalledFontCovers(const QString& text)
{
    // Holds the characters still needing a font; each font's character set is subtracted from it,
    // and the loop stops as soon as it is empty.
    FcCharSet* missing = FcCharSetCreate();
    for (const char32_t c : text.toUcs4())
        if (!QChar::isSpace(c)) FcCharSetAddChar(missing, c);
    // Each character from whichever font has it, as Qt's font fallback
    // takes it.
    FcConfig* config = FcConfigGetCurrent();
    const FcFontSet* fonts = config ? FcConfigGetFonts(config, FcSetSystem) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont && FcCharSetCount(missing) > 0; ++i) {
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch) continue;
        FcCharSet* left = FcCharSetSubtract(missing, has);
        // When subtraction fails the set gathered so far is kept, so the text counts as not
        // covered.
        if (!left) break;
        FcCharSetDestroy(missing);
        missing = left;
    }
    // Text of spaces only leaves the set empty and counts as covered.
    const bool covered = FcCharSetCount(missing) == 0;
    FcCharSetDestroy(missing);
    return covered;
}

void SayWhenNoFontShows(const QMenuBar& bar)
{
    QString captions;
    for (const QAction* item : bar.actions()) {
        captions += item->text();
        if (const QMenu* menu = item->menu())
            for (const QAction* child : menu->actions()) captions += child->text();
    }
    // Accelerator markers are dropped so '&' need not be covered; captions are taken from the bar
    // and one level of menu below it.
    captions.remove(QLatin1Char('&'));
    if (!InstalledFontCovers(captions))
        std::fputs("cubedemo4: no installed font has the characters of the menus (Traditional Chinese); "
                   "install fonts-arphic-uming or fonts-noto-cjk\n",
                   stderr);
}

} // namespace platform::qt
