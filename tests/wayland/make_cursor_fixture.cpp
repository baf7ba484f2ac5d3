// SPDX-License-Identifier: MIT
// Writes the Wayland cursor test's animated cursor: two frames, each a
// cursor file with a 32 x 32 image and a 64 x 64 one in colours of their
// own, hotspot at the centre.
//   make_cursor_fixture FILE

#include <QFile>

#include <cstdio>

#include "support/ani_fixtures.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cursor_fixture FILE\n");
        return 2;
    }
    using namespace ani_fixtures;
    const QRgb small[] = {0xffff0000u, 0xffffff00u};
    const QRgb large[] = {0xff0000ffu, 0xff00ffffu};
    std::vector<QByteArray> frames;
    for (int frame = 0; frame < 2; ++frame)
        frames.push_back(IconFile(
            kTypeCursor, {PngImage(Filled(32, small[frame]), {16, 16}), PngImage(Filled(64, large[frame]), {32, 32})}));
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(AniFile({.frames = frames, .rates = {30, 30}})) < 0) {
        std::fprintf(stderr, "make_cursor_fixture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
