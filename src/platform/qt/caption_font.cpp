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
    FcCharSet* needed = FcCharSetCreate();
    for (const char32_t c : text.toUcs4())
        if (!QChar::isSpace(c)) FcCharSetAddChar(needed, c);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddCharSet(pattern, FC_CHARSET, needed);
    FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
    // Lists the fonts whose character set holds all of needed.
    FcFontSet* fonts = FcFontList(nullptr, pattern, wanted);
    const bool covered = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(needed);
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
    captions.remove(QLatin1Char('&'));
    if (!InstalledFontCovers(captions))
        std::fputs("cubedemo4: no installed font has the characters of the menus (Traditional Chinese); "
                   "install fonts-arphic-uming or fonts-noto-cjk\n",
                   stderr);
}

} // namespace platform::qt
