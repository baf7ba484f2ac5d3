// SPDX-License-Identifier: MIT
// Writes the fuzzer's seed corpus: small animated cursors that reach every
// part of the reader, and a few that each break one rule.
// Usage: make_ani_corpus DIR

#include "ani_fixtures.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <utility>
#include <vector>

using namespace ani_fixtures;

namespace {

// Opaque colours in QRgb's 0xAARRGGBB layout.
constexpr QRgb kRed = 0xffff0000u;
constexpr QRgb kBlue = 0xff0000ffu;
constexpr QRgb kWhite = 0xffffffffu;
constexpr QRgb kBlack = 0xff000000u;

// Each pair is a file name without ".ani" and the bytes main writes under it.
std::vector<std::pair<const char*, QByteArray>> Seeds()
{
    const QImage pattern = Pattern(16, kRed, kBlue);
    // The DibImage arguments are the image, the bit depth and the hotspot, so this frame is 4-bit
    // with its hotspot at (3, 4).
    const QByteArray cur4 = CursorFile(DibImage(pattern, 4, {3, 4}));
    const QByteArray cur1 = CursorFile(DibImage(Pattern(16, kWhite, kBlack), 1, {0, 0}));
    const QByteArray ico8 = IconFile(kTypeIcon, {DibImage(pattern, 8)});
    const QByteArray cur24 = CursorFile(DibImage(pattern, 24, {8, 8}));
    const QByteArray cur32 = CursorFile(DibImage(pattern, 32, {15, 15}));
    // The "legacy_32bit_mask" frame is built field by field from Dib(pattern, 32, true) rather
    // than through DibImage.
    const QByteArray cur32Legacy =
        CursorFile({.data = Dib(pattern, 32, true), .width = 16, .height = 16, .bitCount = 32, .hotspot = {1, 2}});
    const QByteArray png = CursorFile(PngImage(pattern, {5, 5}));
    // One cursor file holding two images, 16 and 32 pixels, with the colours swapped between them.
    const QByteArray sizes = IconFile(
        kTypeCursor, {DibImage(Pattern(16, kRed, kBlue), 4, {1, 1}), DibImage(Pattern(32, kBlue, kRed), 4, {2, 2})});

    // The first eight seeds are well formed; the last three each break one rule: step index 5 with
    // only two frames, a header that claims zero frames, and a frame that is not an icon.
    // bad_frame_count is assembled from Riff, Anih and List directly, so its header can disagree
    // with its one frame.
    return {
        {"one_frame_4bit", AniFile({.frames = {cur4}})},
        {"one_frame_1bit", AniFile({.frames = {cur1}})},
        {"icon_8bit", AniFile({.frames = {ico8}})},
        {"frames_24_32_png", AniFile({.frames = {cur24, cur32, png}, .displayRate = 6})},
        {"legacy_32bit_mask", AniFile({.frames = {cur32Legacy}})},
        {"rate_and_seq",
         AniFile({.frames = {cur4, cur1, ico8}, .sequence = {0, 1, 2, 1}, .rates = {6, 12, 0, 60}, .displayRate = 3})},
        {"steps_past_int_max", LongStepsFile(cur4, cur1)},
        {"two_sizes_info_list",
         AniFile({.frames = {sizes}, .extraChunks = List("INFO", Chunk("INAM", "seed")) + Chunk("junk", "x")})},
        {"bad_sequence_index", AniFile({.frames = {cur4, cur1}, .sequence = {0, 5}})},
        {"bad_frame_count", Riff("ACON", Anih({.frames = 0}) + List("fram", Chunk("icon", cur4)))},
        {"bad_frame", AniFile({.frames = {cur4, QByteArray("not an icon")}})},
    };
}

} // namespace

// Exit codes: 2 for a wrong argument count, 1 when the directory or a file cannot be written, 0
// otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates missing parents; an existing directory is reused.
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const auto& [name, bytes] : Seeds()) {
        QFile file(dir.filePath(QString::fromLatin1(name) + QStringLiteral(".ani")));
        // WriteOnly truncates an existing seed, and a short write counts as a failure; the loop
        // stops at the first failure, leaving the files already written.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
