// SPDX-License-Identifier: MIT
#pragma once

class QMenuBar;
class QString;

namespace platform::qt {

// Whether every character of text (spaces aside) is in some installed font,
// from what fontconfig already knows of each font: no font file is opened.
bool InstalledFontCovers(const QString& text);

// One line on stderr, naming the package to install, when no installed font
// can show the captions on the menu bar.
void SayWhenNoFontShows(const QMenuBar& bar);

} // namespace platform::qt
