// SPDX-License-Identifier: MIT
#pragma once

// Builders for animated-cursor bytes (.ani) and the icon and cursor files
// (.ico, .cur) inside them. Used by the unit and GUI tests and the fuzz
// corpus generator; header-only so each test executable and tool just
// includes it. Layouts read best with designated initialisers, naming only
// what differs from the defaults:
//
//   AniFile({.frames = {one, two}, .rates = {6, 12}, .displayRate = 3})
//   Anih({.frames = 0})

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace ani_fixtures {

inline constexpr quint32 kAfIcon = 1;
inline constexpr quint32 kAfSequence = 2;
inline constexpr quint16 kTypeIcon = 1;
inline constexpr quint16 kTypeCursor = 2;

inline QByteArray U16(quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 2);
}

inline QByteArray U32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

inline QByteArray Dwords(const std::vector<quint32>& values)
{
    QByteArray out;
    for (const quint32 v : values) out += U32(v);
    return out;
}

inline void PatchU32(QByteArray& bytes, qsizetype at, quint32 value) { qToLittleEndian(value, bytes.data() + at); }

// id, size, data and a pad byte when the size is odd.
inline QByteArray Chunk(QByteArrayView id, QByteArrayView data)
{
    QByteArray out = id.toByteArray() + U32(static_cast<quint32>(data.size())) + data.toByteArray();
    if (data.size() % 2 != 0) out += '\0';
    return out;
}

inline QByteArray List(QByteArrayView type, QByteArrayView content)
{
    return Chunk("LIST", type.toByteArray() + content.toByteArray());
}

inline QByteArray Riff(QByteArrayView form, QByteArrayView chunks)
{
    return QByteArray("RIFF") + U32(static_cast<quint32>(4 + chunks.size())) + form.toByteArray() +
           chunks.toByteArray();
}

// Every member of the layouts below has an initialiser, so a designated
// initialiser can leave out any of them without a missing-initialiser warning.

struct AniHeader {
    quint32 frames = 1;
    quint32 steps = 1;
    quint32 displayRate = 10;
    quint32 flags = kAfIcon;
    quint32 headerSize = 36;
};

inline QByteArray Anih(const AniHeader& h)
{
    // cbSize, nFrames, nSteps, iWidth, iHeight, iBitCount, nPlanes, iDispRate, bFlags
    return Chunk("anih", Dwords({h.headerSize, h.frames, h.steps, 0, 0, 0, 0, h.displayRate, h.flags}));
}

// One image of an icon directory: its encoded bytes and what the entry says.
struct IconImage {
    QByteArray data{};
    int width = 0;
    int height = 0;
    int bitCount = 0; // icons only; cursors store the hotspot there
    QPoint hotspot{}; // cursors only
};

// A DIB as icons store it. Pixels with alpha below 128 get the AND bit and
// black colour; 32-bit images keep their alpha unless legacyAlpha asks for
// all-zero alpha bytes (old files that rely on the mask alone).
inline QByteArray Dib(const QImage& source, int bitCount, bool legacyAlpha = false)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    auto opaque = [&](int x, int y) { return qAlpha(image.pixel(x, y)) >= 128; };

    std::vector<QRgb> palette;
    if (bitCount <= 8) {
        palette.push_back(qRgb(0, 0, 0));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb c = image.pixel(x, y) | 0xff000000u;
                if (opaque(x, y) && std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
            }
        if (palette.size() > (std::size_t{1} << bitCount)) qFatal("Dib: too many colours for %d bits", bitCount);
    }
    auto paletteIndex = [&](int x, int y) -> unsigned {
        if (!opaque(x, y)) return 0;
        const QRgb c = image.pixel(x, y) | 0xff000000u;
        return static_cast<unsigned>(std::find(palette.begin(), palette.end(), c) - palette.begin());
    };

    const int xorStride = (width * bitCount + 31) / 32 * 4;
    const int andStride = (width + 31) / 32 * 4;
    QByteArray out;
    out += Dwords({40, static_cast<quint32>(width), static_cast<quint32>(2 * height)});
    out += U16(1) + U16(static_cast<quint16>(bitCount));
    out += Dwords(
        {0, static_cast<quint32>((xorStride + andStride) * height), 0, 0, static_cast<quint32>(palette.size()), 0});
    for (const QRgb c : palette) {
        out += static_cast<char>(qBlue(c));
        out += static_cast<char>(qGreen(c));
        out += static_cast<char>(qRed(c));
        out += '\0';
    }
    for (int row = height - 1; row >= 0; --row) {
        QByteArray line(xorStride, '\0');
        auto* bytes = reinterpret_cast<unsigned char*>(line.data());
        for (int x = 0; x < width; ++x) {
            const QRgb c = opaque(x, row) || bitCount == 32 ? image.pixel(x, row) : 0;
            switch (bitCount) {
            case 1:
                bytes[x / 8] = static_cast<unsigned char>(bytes[x / 8] | paletteIndex(x, row) << (7 - x % 8));
                break;
            case 4:
                bytes[x / 2] = static_cast<unsigned char>(bytes[x / 2] | paletteIndex(x, row) << (x % 2 == 0 ? 4 : 0));
                break;
            case 8: bytes[x] = static_cast<unsigned char>(paletteIndex(x, row)); break;
            case 24:
            case 32: {
                const int step = bitCount / 8;
                bytes[x * step] = static_cast<unsigned char>(qBlue(c));
                bytes[x * step + 1] = static_cast<unsigned char>(qGreen(c));
                bytes[x * step + 2] = static_cast<unsigned char>(qRed(c));
                if (bitCount == 32) bytes[x * step + 3] = legacyAlpha ? 0 : static_cast<unsigned char>(qAlpha(c));
                break;
            }
            default: qFatal("Dib: %d bits per pixel not written", bitCount);
            }
        }
        out += line;
    }
    for (int row = height - 1; row >= 0; --row) {
        QByteArray line(andStride, '\0');
        for (int x = 0; x < width; ++x)
            if (!opaque(x, row)) line[x / 8] = static_cast<char>(line[x / 8] | 0x80 >> (x % 8));
        out += line;
    }
    return out;
}

inline QByteArray Png(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) qFatal("Png: QImage::save failed");
    return out;
}

inline IconImage DibImage(const QImage& image, int bitCount, QPoint hotspot = {})
{
    return {.data = Dib(image, bitCount),
            .width = image.width(),
            .height = image.height(),
            .bitCount = bitCount,
            .hotspot = hotspot};
}

inline IconImage PngImage(const QImage& image, QPoint hotspot = {})
{
    return {.data = Png(image), .width = image.width(), .height = image.height(), .bitCount = 32, .hotspot = hotspot};
}

// ICONDIR, its 16-byte entries, then the images in order.
inline QByteArray IconFile(quint16 type, const std::vector<IconImage>& images)
{
    QByteArray out = U16(0) + U16(type) + U16(static_cast<quint16>(images.size()));
    quint32 offset = static_cast<quint32>(6 + 16 * images.size());
    for (const IconImage& image : images) {
        out += static_cast<char>(image.width >= 256 ? 0 : image.width);
        out += static_cast<char>(image.height >= 256 ? 0 : image.height);
        out += '\0'; // colour count
        out += '\0'; // reserved
        if (type == kTypeCursor)
            out += U16(static_cast<quint16>(image.hotspot.x())) + U16(static_cast<quint16>(image.hotspot.y()));
        else
            out += U16(1) + U16(static_cast<quint16>(image.bitCount));
        out += U32(static_cast<quint32>(image.data.size())) + U32(offset);
        offset += static_cast<quint32>(image.data.size());
    }
    for (const IconImage& image : images) out += image.data;
    return out;
}

inline QByteArray CursorFile(const IconImage& image) { return IconFile(kTypeCursor, {image}); }

struct AniLayout {
    std::vector<QByteArray> frames{}; // whole .ico/.cur files
    std::vector<quint32> sequence{};  // empty: no "seq " chunk and no sequence flag
    std::vector<quint32> rates{};     // empty: no "rate" chunk
    quint32 displayRate = 10;
    QByteArray extraChunks{}; // put before the frames, e.g. an INFO list
};

inline QByteArray AniFile(const AniLayout& layout)
{
    const bool sequenced = !layout.sequence.empty();
    QByteArray chunks = Anih({
        .frames = static_cast<quint32>(layout.frames.size()),
        .steps = static_cast<quint32>(sequenced ? layout.sequence.size() : layout.frames.size()),
        .displayRate = layout.displayRate,
        .flags = kAfIcon | (sequenced ? kAfSequence : 0),
    });
    if (!layout.rates.empty()) chunks += Chunk("rate", Dwords(layout.rates));
    if (sequenced) chunks += Chunk("seq ", Dwords(layout.sequence));
    chunks += layout.extraChunks;
    QByteArray icons;
    for (const QByteArray& frame : layout.frames) icons += Chunk("icon", frame);
    chunks += List("fram", icons);
    return Riff("ACON", chunks);
}

// The longest step a rate can state: 2^32 - 1 jiffies, read as INT_MAX ms.
inline constexpr quint32 kLongestRate = 0xffffffffu;

// Two frames; the first shown for two steps of kLongestRate in a row, which
// together last longer than any timer, the second for 100 ms. With
// secondFirst the cursor starts on the short step.
inline QByteArray LongStepsFile(const QByteArray& first, const QByteArray& second, bool secondFirst = false)
{
    if (secondFirst)
        return AniFile({.frames = {first, second}, .sequence = {1, 0, 0}, .rates = {6, kLongestRate, kLongestRate}});
    return AniFile({.frames = {first, second}, .sequence = {0, 0, 1}, .rates = {kLongestRate, kLongestRate, 6}});
}

// A square test image that shows flips, shifts and mask errors: a transparent
// block in the top-left corner, the rest in stripes of two colours.
inline QImage Pattern(int size, QRgb first, QRgb second)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool hole = x < size / 4 && y < size / 3;
            image.setPixel(x, y, hole ? 0u : ((x + 2 * y) % 5 < 2 ? first : second));
        }
    return image;
}

inline QImage Filled(int size, QRgb color)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace ani_fixtures
