// SPDX-License-Identifier: MIT
#include "platform/qt/cursor_file.h"

#include <QFile>
#include <QtEndian>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace platform {
namespace {

// RIFF id, 32-bit size and form type; the size counts everything after its own field, so the chunk
// list after the header spans riffSize - 4 bytes.
constexpr std::int64_t kRiffHeaderBytes = 12;
constexpr std::int64_t kChunkHeaderBytes = 8;
// The anih chunk is read up to its flags at offset 32, so 36 bytes must be present.
constexpr std::int64_t kAnihBytes = 36;
// Flag bit 0: frames are icon or cursor files, the only kind parsed; bit 1: a seq chunk orders the
// steps.
constexpr std::uint32_t kFlagIcon = 1;
constexpr std::uint32_t kFlagSequence = 2;
// Display rates are counted in sixtieths of a second.
constexpr std::int64_t kJiffiesPerSecond = 60;
// Used when XCURSOR_SIZE is unset or CursorSizeFrom rejects it.
constexpr int kFallbackCursorSize = 32;
constexpr int kMinStatedCursorSize = 8;

// Icon directory: reserved, type and count, 16 bits each, then one 16-byte entry per image.
constexpr std::int64_t kIconDirBytes = 6;
constexpr std::int64_t kIconEntryBytes = 16;
// BITMAPINFOHEADER size; larger headers are accepted and the palette starts after their stated
// size.
constexpr std::int64_t kDibHeaderBytes = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint16_t kTypeIcon = 1;
constexpr std::uint16_t kTypeCursor = 2;

// Signature, IHDR length, "IHDR", width, height, depth..interlace, CRC.
constexpr std::int64_t kPngMinBytes = 8 + 4 + 4 + 13 + 4;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Unaligned little- or big-endian reads at byte offset at; each caller first checks that the read
// lies inside bytes.
std::uint16_t U16(QByteArrayView bytes, std::int64_t at) { return qFromLittleEndian<quint16>(bytes.data() + at); }
std::uint32_t U32(QByteArrayView bytes, std::int64_t at) { return qFromLittleEndian<quint32>(bytes.data() + at); }
std::int32_t I32(QByteArrayView bytes, std::int64_t at) { return qFromLittleEndian<qint32>(bytes.data() + at); }
std::uint32_t BigU32(QByteArrayView bytes, std::int64_t at) { return qFromBigEndian<quint32>(bytes.data() + at); }

// tag is a four-letter literal plus its terminator; only the four letters are compared, and an id
// of another length never matches.
bool Is(QByteArrayView id, const char (&tag)[5]) { return id.size() == 4 && std::memcmp(id.data(), tag, 4) == 0; }

// A four-character code as text for messages; bytes that do not print become '?'.
QString FourCc(QByteArrayView id)
{
    QString text;
    for (const char c : id) text += (c >= 0x20 && c < 0x7f) ? QChar::fromLatin1(c) : QChar(u'?');
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// A failed result with no cursor; callers that know the path add it.
AniLoadResult Fail(AniError error, QString detail)
{
    AniLoadResult result;
    result.error = error;
    result.detail = std::move(detail);
    return result;
}

// id and data are views into the caller's bytes and are valid only while those bytes are.
struct Chunk {
    QByteArrayView id;
    QByteArrayView data;
    std::int64_t offset = 0; // of the chunk header, from the start of the file
};

// Walks a list of chunks (id, little-endian size, data, pad to even size).
// Next() returns false at the end of the list and also when a header or a
// size runs past it, which truncated() then tells apart.
class ChunkWalker {
public:
    // offset is where list starts in the file, so messages give file offsets rather than offsets
    // within the list.
    ChunkWalker(QByteArrayView list, std::int64_t offset) : list_(list), offset_(offset) {}

    bool Next(Chunk& chunk)
    {
        const std::int64_t left = list_.size() - pos_;
        if (left == 0) return false;
        if (left < kChunkHeaderBytes) {
            problem_ = QStringLiteral("%1 stray bytes at byte %2").arg(left).arg(offset_ + pos_);
            return false;
        }
        // size is compared with what is left after the header instead of being added to pos_, so a
        // size near 4 GiB cannot overflow the check. Example: 20 bytes left and size 13 fails,
        // since only 12 follow the header.
        const std::int64_t size = U32(list_, pos_ + 4);
        if (size > left - kChunkHeaderBytes) {
            problem_ = QStringLiteral("chunk %1 at byte %2 claims %3 bytes, %4 are left")
                           .arg(FourCc(list_.sliced(pos_, 4)))
                           .arg(offset_ + pos_)
                           .arg(size)
                           .arg(left - kChunkHeaderBytes);
            return false;
        }
        chunk.id = list_.sliced(pos_, 4);
        chunk.data = list_.sliced(pos_ + kChunkHeaderBytes, size);
        chunk.offset = offset_ + pos_;
        // Example: a 5-byte chunk at pos_ 0 moves pos_ to 13, then to 14 for the pad unless 13 is
        // already the end.
        pos_ += kChunkHeaderBytes + size;
        // The pad byte may be missing after the last chunk.
        if (size % 2 != 0 && pos_ < list_.size()) ++pos_;
        return true;
    }

    // A clean end leaves problem_ empty; only the two checks above set it.
    bool truncated() const { return !problem_.isEmpty(); }
    const QString& problem() const { return problem_; }

private:
    QByteArrayView list_;
    std::int64_t offset_;
    std::int64_t pos_ = 0;
    QString problem_;
};

// ---- Frames: one .ico or .cur file each ------------------------------------

struct ImageOrWhy {
    QImage image;
    QString why; // set when image is null
};

ImageOrWhy Why(QString why) { return {QImage(), std::move(why)}; }

// An embedded image is taken as PNG when its first eight bytes are the PNG signature, and as a DIB
// otherwise.
bool IsPng(QByteArrayView data) { return data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0; }

// What an image's own header says, read before anything is decoded.
struct ImageHeader {
    bool png = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    // DIB only
    std::int64_t headerSize = 0;
    int bitCount = 0;
    std::int64_t colorsUsed = 0;
    QString why; // set when the header is not usable
};

ImageHeader BadHeader(QString why)
{
    ImageHeader header;
    header.why = std::move(why);
    return header;
}

ImageHeader ReadPngHeader(QByteArrayView png)
{
    // Qt would allocate whatever IHDR claims; check it first.
    if (png.size() < kPngMinBytes) return BadHeader(QStringLiteral("PNG of %1 bytes is too short").arg(png.size()));
    // IHDR must be the first chunk: bytes 8 to 11 hold its length, 12 to 15 its type, then width
    // and height big-endian at 16 and 20.
    if (!Is(png.sliced(12, 4), "IHDR")) return BadHeader(QStringLiteral("PNG does not start with IHDR"));
    const std::uint32_t width = BigU32(png, 16);
    const std::uint32_t height = BigU32(png, 20);
    if (width < 1 || width > kMaxCursorImageSize || height < 1 || height > kMaxCursorImageSize)
        return BadHeader(
            QStringLiteral("PNG of %1 x %2 pixels is outside 1..%3").arg(width).arg(height).arg(kMaxCursorImageSize));
    ImageHeader header;
    header.png = true;
    header.width = width;
    header.height = height;
    return header;
}

// BITMAPINFOHEADER of a DIB as stored in icons, with the height doubled.
ImageHeader ReadDibHeader(QByteArrayView dib)
{
    // The 40 fixed header bytes must be present before headerSize is read and checked against the
    // data.
    if (dib.size() < kDibHeaderBytes)
        return BadHeader(QStringLiteral("DIB of %1 bytes has no room for its header").arg(dib.size()));
    ImageHeader header;
    header.headerSize = U32(dib, 0);
    if (header.headerSize < kDibHeaderBytes || header.headerSize > dib.size())
        return BadHeader(QStringLiteral("DIB header size %1 is not supported").arg(header.headerSize));
    header.width = I32(dib, 4);
    const std::int64_t doubledHeight = I32(dib, 8);
    header.bitCount = U16(dib, 14);
    const std::uint32_t compression = U32(dib, 16);
    header.colorsUsed = U32(dib, 32);

    if (header.width < 1 || header.width > kMaxCursorImageSize)
        return BadHeader(QStringLiteral("DIB width %1 is outside 1..%2").arg(header.width).arg(kMaxCursorImageSize));
    // A negative (top-down) or odd height is rejected. Example: 64 gives a 32-row image.
    if (doubledHeight < 2 || doubledHeight > 2 * kMaxCursorImageSize || doubledHeight % 2 != 0)
        return BadHeader(
            QStringLiteral("DIB height %1 is not twice a height in 1..%2").arg(doubledHeight).arg(kMaxCursorImageSize));
    const int bits = header.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return BadHeader(QStringLiteral("DIB of %1 bits per pixel is not supported").arg(bits));
    if (compression != kBiRgb) return BadHeader(QStringLiteral("DIB compression %1 is not supported").arg(compression));
    header.height = doubledHeight / 2;
    return header;
}

ImageOrWhy DecodePng(QByteArrayView png, const ImageHeader& header)
{
    QImage image;
    if (!image.loadFromData(png, "PNG")) return Why(QStringLiteral("PNG does not decode"));
    // Checking the decoded size against the already bounded IHDR keeps every PNG frame within
    // kMaxCursorImageSize.
    if (image.width() != header.width || image.height() != header.height)
        return Why(QStringLiteral("PNG decodes to another size than IHDR says"));
    // Every frame is kept in ARGB32, whatever the PNG's own format.
    image.convertTo(QImage::Format_ARGB32);
    return {std::move(image), {}};
}

// The palette, the XOR bitmap bottom-up, then the 1-bit AND mask bottom-up.
ImageOrWhy DecodeDib(QByteArrayView dib, const ImageHeader& header)
{
    const std::int64_t width = header.width;
    const std::int64_t height = header.height;
    const int bitCount = header.bitCount;
    const std::int64_t colorsUsed = header.colorsUsed;
    std::int64_t paletteSize = 0;
    // Up to 2^bitCount entries, with colorsUsed 0 meaning all of them. Example: 4 bits and
    // colorsUsed 0 give 16 entries, 64 bytes.
    if (bitCount <= 8) {
        const std::int64_t full = std::int64_t{1} << bitCount;
        if (colorsUsed > full)
            return Why(QStringLiteral("DIB palette of %1 colours for %2 bits").arg(colorsUsed).arg(bitCount));
        paletteSize = colorsUsed == 0 ? full : colorsUsed;
    } else {
        // An optional palette may follow even for true colour; skip it.
        if (colorsUsed > 256) return Why(QStringLiteral("DIB palette of %1 colours").arg(colorsUsed));
        paletteSize = colorsUsed;
    }
    // Rows are padded to whole 32-bit words. Example: width 20 at 4 bits is 80 bits, so (80 + 31)
    // / 32 * 4 = 12 bytes, and the 1-bit mask row for width 20 takes 4 bytes.
    const std::int64_t xorStride = (width * bitCount + 31) / 32 * 4;
    const std::int64_t andStride = (width + 31) / 32 * 4;
    const std::int64_t paletteAt = header.headerSize;
    const std::int64_t xorAt = paletteAt + paletteSize * 4;
    const std::int64_t andAt = xorAt + xorStride * height;
    const std::int64_t needed = andAt + andStride * height;
    // All colour data must be present here; the mask bytes are checked below, once the alpha scan
    // shows whether they are read.
    if (andAt > dib.size()) return Why(QStringLiteral("DIB needs %1 bytes, has %2").arg(needed).arg(dib.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(dib.data());

    // Legacy 32-bit frames leave the alpha bytes at zero and rely on the mask;
    // with real alpha the mask is not used, and some writers leave it out.
    bool hasAlpha = false;
    // One nonzero alpha byte anywhere marks real alpha; the scan stops at the first.
    if (bitCount == 32) {
        for (std::int64_t row = 0; row < height && !hasAlpha; ++row)
            for (std::int64_t x = 0; x < width && !hasAlpha; ++x)
                hasAlpha = bytes[xorAt + row * xorStride + x * 4 + 3] != 0;
    }
    if (!hasAlpha && needed > dib.size())
        return Why(QStringLiteral("DIB needs %1 bytes with its mask, has %2").arg(needed).arg(dib.size()));

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    // QImage is null when it cannot allocate; width and height are already within
    // kMaxCursorImageSize.
    if (image.isNull()) return Why(QStringLiteral("no memory for a %1 x %2 image").arg(width).arg(height));

    // An index past the stored entries, possible when colorsUsed is below the full range, reads as
    // black instead of past the palette; each entry is stored blue, green, red, reserved.
    auto paletteColor = [&](std::int64_t index) -> QRgb {
        if (index >= paletteSize) return qRgb(0, 0, 0);
        const unsigned char* quad = bytes + paletteAt + index * 4;
        return qRgb(quad[2], quad[1], quad[0]);
    };
    // Bit 7 of each mask byte is the leftmost of its eight pixels.
    auto masked = [&](std::int64_t row, std::int64_t x) {
        const unsigned char maskByte = bytes[andAt + row * andStride + x / 8];
        return (maskByte >> (7 - x % 8) & 1) != 0;
    };

    for (std::int64_t row = 0; row < height; ++row) {
        const unsigned char* src = bytes + xorAt + row * xorStride;
        // DIB rows are bottom-up, so stored row 0 becomes the image's last scan line.
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(height - 1 - row)));
        for (std::int64_t x = 0; x < width; ++x) {
            QRgb pixel = 0;
            switch (bitCount) {
            // One bit per pixel, most significant bit first; at 4 bits the high nibble is the even
            // pixel.
            case 1: pixel = paletteColor(src[x / 8] >> (7 - x % 8) & 1); break;
            case 4: pixel = paletteColor(x % 2 == 0 ? src[x / 2] >> 4 : src[x / 2] & 0x0f); break;
            case 8: pixel = paletteColor(src[x]); break;
            case 24: pixel = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]); break;
            default: {
                const unsigned char* bgra = src + x * 4;
                // Without real alpha, 32-bit pixels are opaque and the mask alone makes pixels
                // transparent.
                pixel = qRgba(bgra[2], bgra[1], bgra[0], hasAlpha ? bgra[3] : 255);
            }
            }
            // Where the mask is set Windows draws the screen (inverted when the
            // colour is not black); an ARGB cursor can only leave it see-through.
            if (!hasAlpha && masked(row, x)) pixel = 0;
            dst[x] = pixel;
        }
    }
    return {image, {}};
}

// One icon directory entry, widened to 64 bits so that offset plus size is checked without
// overflow.
struct DirectoryEntry {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitCount = 0;
    QPoint hotspot;
    std::int64_t bytes = 0;
    std::int64_t offset = 0;
};

DirectoryEntry ReadEntry(QByteArrayView file, std::int64_t index, bool cursor)
{
    const std::int64_t at = kIconDirBytes + index * kIconEntryBytes;
    const auto* raw = reinterpret_cast<const unsigned char*>(file.data() + at);
    DirectoryEntry entry;
    // A stored width or height of 0 means 256, which one byte cannot hold.
    entry.width = raw[0] == 0 ? 256 : raw[0];
    entry.height = raw[1] == 0 ? 256 : raw[1];
    // Cursors keep the hotspot where icons keep planes and bit count.
    if (cursor)
        entry.hotspot = QPoint(U16(file, at + 4), U16(file, at + 6));
    else
        entry.bitCount = U16(file, at + 6);
    entry.bytes = U32(file, at + 8);
    entry.offset = U32(file, at + 12);
    return entry;
}

// The image of a frame's icon file that is decoded, and what its header says.
struct PickedImage {
    QByteArrayView data;
    ImageHeader header;
    std::int64_t index = 0; // in the icon directory
    bool cursor = false;
    QPoint hotspot; // as the entry gives it; cursors only
    QString why;    // set when the frame failed
};

// size is the cursor size in pixels that frames are scaled to.
PickedImage PickImage(QByteArrayView file, int size)
{
    PickedImage picked;
    auto fail = [&](QString why) {
        picked.why = std::move(why);
        return picked;
    };
    if (file.size() < kIconDirBytes) return fail(QStringLiteral("%1 bytes hold no icon directory").arg(file.size()));
    if (U16(file, 0) != 0) return fail(QStringLiteral("icon directory reserved field is %1").arg(U16(file, 0)));
    const std::uint16_t type = U16(file, 2);
    if (type != kTypeIcon && type != kTypeCursor)
        return fail(QStringLiteral("resource type %1 is neither icon (1) nor cursor (2)").arg(type));
    const std::int64_t count = U16(file, 4);
    if (count == 0) return fail(QStringLiteral("icon directory lists no image"));
    // count is at most 65535, so this product cannot overflow, and each entry read below lies
    // inside the checked directory.
    if (kIconDirBytes + count * kIconEntryBytes > file.size())
        return fail(QStringLiteral("icon directory of %1 entries runs past %2 bytes").arg(count).arg(file.size()));

    // Closest size first; on a tie the larger one (scaling down looks better),
    // then for icons the deeper colour, then the earlier entry.
    picked.cursor = type == kTypeCursor;
    std::int64_t best = 0;
    auto rank = [&](std::int64_t index) {
        const DirectoryEntry e = ReadEntry(file, index, picked.cursor);
        const std::int64_t distance = std::abs(e.width - size) + std::abs(e.height - size);
        // Tuples compare field by field. Example at size 32 with 32x32, 48x48 and 16x16 entries:
        // distances 0, 32 and 32, so the 32x32 wins; between 48 and 16 alone, the 16 loses because
        // width < size is true for it.
        return std::make_tuple(distance, e.width < size, -e.bitCount, index);
    };
    // best starts at entry 0, so comparison begins with entry 1.
    for (std::int64_t i = 1; i < count; ++i)
        if (rank(i) < rank(best)) best = i;

    const DirectoryEntry entry = ReadEntry(file, best, picked.cursor);
    if (entry.offset + entry.bytes > file.size())
        return fail(QStringLiteral("image %1 at byte %2 of %3 bytes runs past %4 bytes")
                        .arg(best)
                        .arg(entry.offset)
                        .arg(entry.bytes)
                        .arg(file.size()));
    picked.index = best;
    picked.hotspot = entry.hotspot;
    picked.data = file.sliced(entry.offset, entry.bytes);
    // Only the header is read here; decoding waits until the caller has summed the stored pixels
    // of every frame.
    picked.header = IsPng(picked.data) ? ReadPngHeader(picked.data) : ReadDibHeader(picked.data);
    if (!picked.header.why.isEmpty()) return fail(QStringLiteral("image %1: %2").arg(best).arg(picked.header.why));
    return picked;
}

struct FrameOrWhy {
    CursorFrame frame;
    QString why; // set when the frame failed
};

FrameOrWhy DecodeImage(const PickedImage& picked, int size)
{
    auto fail = [](QString why) { return FrameOrWhy{{}, std::move(why)}; };
    const ImageHeader& header = picked.header;
    ImageOrWhy decoded = header.png ? DecodePng(picked.data, header) : DecodeDib(picked.data, header);
    if (decoded.image.isNull()) return fail(QStringLiteral("image %1: %2").arg(picked.index).arg(decoded.why));

    QImage image = std::move(decoded.image);
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    // Icons have no hotspot and get the centre. A cursor's hotspot is clamped into the stored
    // image and then scaled. Example: (47, 0) in a 48x48 image at size 32 gives (31, 0).
    QPoint hotspot(size / 2, size / 2);
    if (picked.cursor) {
        const std::int64_t x = std::min<std::int64_t>(picked.hotspot.x(), width - 1);
        const std::int64_t y = std::min<std::int64_t>(picked.hotspot.y(), height - 1);
        hotspot = QPoint(static_cast<int>(x * size / width), static_cast<int>(y * size / height));
    }
    if (width != size || height != size) {
        // Shrinking to less than half, Qt box-filters premultiplied pixels,
        // converting a copy of an ARGB32 image first; converting the unshared
        // image in place gives the same pixels without that copy. Other
        // scalings filter ARGB32 as it is and must get it so.
        if (width > 2 * std::int64_t{size} || height > 2 * std::int64_t{size})
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
        // Ignoring the aspect ratio makes every frame exactly size by size, whatever its stored
        // shape.
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Back to ARGB32, so every frame has one format whether it was premultiplied for scaling
        // or not.
        image.convertTo(QImage::Format_ARGB32);
    }
    // scaled gives a null image when it cannot allocate.
    if (image.isNull()) return fail(QStringLiteral("no memory to scale image %1").arg(picked.index));
    return {{std::move(image), hotspot}, {}};
}

// Names the file type for the not-a-regular-file message; any other type prints its S_IFMT bits in
// octal.
QString FileKind(mode_t mode)
{
    if (S_ISDIR(mode)) return QStringLiteral("a directory");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
    if (S_ISCHR(mode)) return QStringLiteral("a character device");
    if (S_ISBLK(mode)) return QStringLiteral("a block device");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("of type %1").arg(mode & S_IFMT, 0, 8);
}

int JiffiesToMillis(std::uint32_t jiffies, std::uint32_t fallback)
{
    // A zero step rate falls back to the header rate, and zero there to one jiffy. Rounding is to
    // nearest: 1 jiffy gives (1000 + 30) / 60 = 17 ms, 6 jiffies 100 ms; the cap keeps the largest
    // 32-bit counts within int.
    std::int64_t j = jiffies != 0 ? jiffies : fallback;
    j = std::max<std::int64_t>(j, 1);
    return static_cast<int>(std::min<std::int64_t>((j * 1000 + kJiffiesPerSecond / 2) / kJiffiesPerSecond, INT_MAX));
}

} // namespace

// Each enumerator's own name; any other value gives Unknown.
const char* AniErrorName(AniError error)
{
    switch (error) {
    case AniError::None: return "None";
    case AniError::NotFound: return "NotFound";
    case AniError::Unreadable: return "Unreadable";
    case AniError::TooLarge: return "TooLarge";
    case AniError::BadMagic: return "BadMagic";
    case AniError::Truncated: return "Truncated";
    case AniError::BadHeader: return "BadHeader";
    case AniError::BadSequence: return "BadSequence";
    case AniError::BadRate: return "BadRate";
    case AniError::NoFrames: return "NoFrames";
    case AniError::FrameCountMismatch: return "FrameCountMismatch";
    case AniError::BadFrame: return "BadFrame";
    }
    return "Unknown";
}

AniLoadResult ParseAnimatedCursor(QByteArrayView bytes, int defaultSize)
{
    // An out-of-range size is clamped rather than rejected.
    const int size = std::clamp(defaultSize, 1, kMaxCursorImageSize);
    if (bytes.size() > kMaxAniFileBytes)
        return Fail(AniError::TooLarge,
                    QStringLiteral("%1 bytes, over the limit of %2 bytes").arg(bytes.size()).arg(kMaxAniFileBytes));
    if (bytes.size() < kRiffHeaderBytes)
        return Fail(AniError::Truncated, QStringLiteral("%1 bytes, a RIFF header needs 12").arg(bytes.size()));
    if (!Is(bytes.first(4), "RIFF"))
        return Fail(AniError::BadMagic, QStringLiteral("starts with %1, not 'RIFF'").arg(FourCc(bytes.first(4))));
    if (!Is(bytes.sliced(8, 4), "ACON"))
        return Fail(AniError::BadMagic,
                    QStringLiteral("RIFF form type %1, not 'ACON'").arg(FourCc(bytes.sliced(8, 4))));
    // riffSize counts from byte 8, so it may be at most the file size minus 8 and at least 4 for
    // the form type. Example: a 100-byte file allows 4 to 92.
    const std::int64_t riffSize = U32(bytes, 4);
    if (riffSize < 4 || riffSize > bytes.size() - 8)
        return Fail(AniError::Truncated,
                    QStringLiteral("RIFF size %1 does not fit %2 bytes").arg(riffSize).arg(bytes.size()));

    // Bytes past the RIFF size are not part of the file; ignore them.
    ChunkWalker top(bytes.sliced(kRiffHeaderBytes, riffSize - 4), kRiffHeaderBytes);
    std::optional<Chunk> anih, rate, seq, fram;
    // Only the first anih, rate and seq chunk and the first fram list are kept, and a second of
    // any fails the file; LISTs of other types are skipped.
    for (Chunk chunk; top.Next(chunk);) {
        std::optional<Chunk>* slot = nullptr;
        if (Is(chunk.id, "anih"))
            slot = &anih;
        else if (Is(chunk.id, "rate"))
            slot = &rate;
        else if (Is(chunk.id, "seq "))
            slot = &seq;
        else if (Is(chunk.id, "LIST")) {
            if (chunk.data.size() < 4)
                return Fail(AniError::Truncated,
                            QStringLiteral("LIST at byte %1 has no room for its type").arg(chunk.offset));
            if (Is(chunk.data.first(4), "fram")) slot = &fram;
        }
        if (slot == nullptr) continue; // INFO lists and anything unknown
        if (slot->has_value())
            return Fail(AniError::BadHeader,
                        QStringLiteral("second %1 chunk at byte %2").arg(FourCc(chunk.id)).arg(chunk.offset));
        *slot = chunk;
    }
    // A walk stopped by a bad header fails the file even when every needed chunk was already
    // found.
    if (top.truncated()) return Fail(AniError::Truncated, top.problem());

    if (!anih) return Fail(AniError::BadHeader, QStringLiteral("no 'anih' chunk"));
    if (anih->data.size() < kAnihBytes)
        return Fail(AniError::BadHeader, QStringLiteral("'anih' of %1 bytes, 36 needed").arg(anih->data.size()));
    // Offsets in anih: 4 frame count, 8 step count, 28 default rate, 32 flags; the fields between
    // them are not used.
    const std::int64_t frameCount = U32(anih->data, 4);
    const std::int64_t declaredSteps = U32(anih->data, 8);
    const std::uint32_t displayRate = U32(anih->data, 28);
    const std::uint32_t flags = U32(anih->data, 32);
    if ((flags & kFlagIcon) == 0)
        return Fail(AniError::BadHeader, QStringLiteral("raw frames (flags %1) are not supported").arg(flags));
    if (frameCount == 0) return Fail(AniError::NoFrames, QStringLiteral("'anih' declares no frame"));
    if (frameCount > kMaxAniFrames)
        return Fail(AniError::TooLarge,
                    QStringLiteral("%1 frames, over the limit of %2 frames").arg(frameCount).arg(kMaxAniFrames));
    const bool sequenced = (flags & kFlagSequence) != 0;
    // Without the sequence flag the steps are the frames in order, one step each, and any seq
    // chunk is ignored.
    const std::int64_t stepCount = sequenced ? declaredSteps : frameCount;
    if (stepCount == 0) return Fail(AniError::BadHeader, QStringLiteral("'anih' declares no step"));
    if (stepCount > kMaxAniSteps)
        return Fail(AniError::TooLarge,
                    QStringLiteral("%1 steps, over the limit of %2 steps").arg(stepCount).arg(kMaxAniSteps));
    // What the frames hold once scaled, known from the header alone.
    if (frameCount * size * size > kMaxAniTotalPixels)
        return Fail(AniError::TooLarge,
                    QStringLiteral("%1 frames of %2 x %2 pixels make %3 pixels, over the limit of %4 pixels")
                        .arg(frameCount)
                        .arg(size)
                        .arg(frameCount * size * size)
                        .arg(kMaxAniTotalPixels));

    if (!fram) return Fail(AniError::NoFrames, QStringLiteral("no 'fram' list"));
    std::vector<QByteArrayView> iconFiles;
    iconFiles.reserve(static_cast<std::size_t>(frameCount));
    // The fram data begins with its 4-byte list type, so its chunks start 12 bytes after the LIST
    // header's file offset.
    ChunkWalker frames(fram->data.sliced(4), fram->offset + kChunkHeaderBytes + 4);
    for (Chunk chunk; frames.Next(chunk);) {
        // Other chunks in the list are skipped; the count is checked before push_back, so at most
        // frameCount views are stored.
        if (!Is(chunk.id, "icon")) continue;
        if (static_cast<std::int64_t>(iconFiles.size()) == frameCount)
            return Fail(AniError::FrameCountMismatch,
                        QStringLiteral("more than the %1 frames declared").arg(frameCount));
        iconFiles.push_back(chunk.data);
    }
    if (frames.truncated()) return Fail(AniError::Truncated, frames.problem());
    if (static_cast<std::int64_t>(iconFiles.size()) != frameCount)
        return Fail(AniError::FrameCountMismatch,
                    QStringLiteral("%1 frames found, %2 declared").arg(iconFiles.size()).arg(frameCount));

    AnimatedCursorData cursor;
    const auto steps = static_cast<std::size_t>(stepCount);
    cursor.sequence.resize(steps);
    // Each seq entry is a 32-bit frame index. Example with 3 frames: entries 0, 1, 2, 1 give four
    // steps; an entry of 3 or more fails the file.
    if (sequenced) {
        if (!seq) return Fail(AniError::BadSequence, QStringLiteral("sequence flag set but no 'seq ' chunk"));
        if (seq->data.size() < stepCount * 4)
            return Fail(AniError::BadSequence,
                        QStringLiteral("'seq ' of %1 bytes for %2 steps").arg(seq->data.size()).arg(stepCount));
        for (std::size_t i = 0; i < steps; ++i) {
            const std::int64_t index = U32(seq->data, static_cast<std::int64_t>(i) * 4);
            if (index >= frameCount)
                return Fail(AniError::BadSequence,
                            QStringLiteral("step %1 shows frame %2 of %3").arg(i).arg(index).arg(frameCount));
            cursor.sequence[i] = static_cast<int>(index);
        }
    } else {
        for (std::size_t i = 0; i < steps; ++i) cursor.sequence[i] = static_cast<int>(i);
    }

    cursor.stepMillis.resize(steps);
    // When present, a rate chunk must cover every step; without one each step takes the anih
    // display rate.
    if (rate && rate->data.size() < stepCount * 4)
        return Fail(AniError::BadRate,
                    QStringLiteral("'rate' of %1 bytes for %2 steps").arg(rate->data.size()).arg(stepCount));
    for (std::size_t i = 0; i < steps; ++i) {
        const std::uint32_t jiffies = rate ? U32(rate->data, static_cast<std::int64_t>(i) * 4) : displayRate;
        cursor.stepMillis[i] = JiffiesToMillis(jiffies, displayRate);
    }

    // Small stored frames say nothing of the decoding work: each may hold a
    // 256 x 256 image that is scaled down. Its own header tells its size.
    std::vector<PickedImage> picked;
    picked.reserve(iconFiles.size());
    std::int64_t storedPixels = 0;
    // Each frame's entry is picked and its header read, so the pixels to be decoded are known
    // before any decoding starts.
    for (std::size_t i = 0; i < iconFiles.size(); ++i) {
        picked.push_back(PickImage(iconFiles[i], size));
        if (!picked.back().why.isEmpty())
            return Fail(AniError::BadFrame, QStringLiteral("frame %1: %2").arg(i).arg(picked.back().why));
        storedPixels += picked.back().header.width * picked.back().header.height;
    }
    // Example: 4 frames each storing 256 x 256 make 262144 pixels, checked against the limit
    // before any decoding.
    if (storedPixels > kMaxAniTotalPixels)
        return Fail(AniError::TooLarge,
                    QStringLiteral("%1 frames store %2 pixels to decode, over the limit of %3 pixels")
                        .arg(frameCount)
                        .arg(storedPixels)
                        .arg(kMaxAniTotalPixels));

    // One frame failing to decode fails the whole file; frames keep their fram order, so sequence
    // indexes address them.
    cursor.frames.reserve(picked.size());
    for (std::size_t i = 0; i < picked.size(); ++i) {
        FrameOrWhy decoded = DecodeImage(picked[i], size);
        if (!decoded.why.isEmpty())
            return Fail(AniError::BadFrame, QStringLiteral("frame %1: %2").arg(i).arg(decoded.why));
        cursor.frames.push_back(std::move(decoded.frame));
    }

    // The path is added by ParseAniFileBytes, which calls this.
    AniLoadResult result;
    result.cursor = std::move(cursor);
    return result;
}

// For a read that failed before parsing; the path goes both at the front of the detail and in
// result.path.
AniLoadResult UnreadableAniFile(const QString& path, const QString& why)
{
    AniLoadResult result = Fail(AniError::Unreadable, path + QStringLiteral(": ") + why);
    result.path = path;
    return result;
}

// read holds either the bytes or why reading failed: a nonzero systemError is reported as strerror
// text, otherwise mode names what the path is instead of a regular file.
AniLoadResult ParseAniFileBytes(const QString& path, const AniFileBytes& read, int defaultSize)
{
    auto fail = [&](AniError error, const QString& why) {
        AniLoadResult result = Fail(error, path + QStringLiteral(": ") + why);
        result.path = path;
        return result;
    };
    switch (read.error) {
    case AniError::None: break;
    case AniError::NotFound: return fail(AniError::NotFound, QStringLiteral("no such file"));
    case AniError::TooLarge:
        return fail(AniError::TooLarge,
                    QStringLiteral("%1 bytes, over the limit of %2 bytes").arg(read.size).arg(kMaxAniFileBytes));
    default:
        if (read.systemError != 0) return fail(read.error, QString::fromLocal8Bit(std::strerror(read.systemError)));
        return fail(read.error, QStringLiteral("not a regular file but %1").arg(FileKind(read.mode)));
    }

    const QByteArrayView bytes(read.bytes.data(), static_cast<qsizetype>(read.bytes.size()));
    AniLoadResult result = ParseAnimatedCursor(bytes, defaultSize);
    // The path is prefixed only when the result tests false; DescribeAniError strips that prefix
    // again.
    if (!result) result.detail = path + QStringLiteral(": ") + result.detail;
    result.path = path;
    return result;
}

AniLoadResult ReadAnimatedCursor(const QString& path, int defaultSize)
{
    // QFile::encodeName gives the path in the local 8-bit encoding that the file system calls
    // take.
    return ParseAniFileBytes(path, ReadAniFileBytes(QFile::encodeName(path).toStdString()), defaultSize);
}

std::string DescribeAniError(const AniLoadResult& result)
{
    if (result.error == AniError::None) return "no error";
    QString detail = result.detail;
    const QString prefix = result.path + QStringLiteral(": ");
    // The path prefix added by ParseAniFileBytes is removed, so the line holds only the reason.
    if (!result.path.isEmpty() && detail.startsWith(prefix)) detail.remove(0, prefix.size());
    QString reason;
    switch (result.error) {
    case AniError::None: break;
    case AniError::NotFound: reason = QStringLiteral("no such file"); break;
    case AniError::Unreadable: reason = QStringLiteral("cannot be read: ") + detail; break;
    case AniError::TooLarge: reason = QStringLiteral("too large: ") + detail; break;
    case AniError::BadMagic: reason = QStringLiteral("not an animated cursor: ") + detail; break;
    case AniError::Truncated: reason = QStringLiteral("cut short: ") + detail; break;
    case AniError::BadHeader:
    case AniError::BadSequence:
    case AniError::BadRate:
    case AniError::NoFrames:
    case AniError::FrameCountMismatch: reason = QStringLiteral("not a valid animated cursor: ") + detail; break;
    case AniError::BadFrame: reason = QStringLiteral("a frame cannot be decoded: ") + detail; break;
    }
    // Only a value outside the enum leaves reason empty.
    if (reason.isEmpty()) reason = QStringLiteral("error %1").arg(static_cast<int>(result.error));
    // One line whatever a file name or a system message holds.
    for (QChar& c : reason) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = u'?';
    }
    return reason.toStdString();
}

std::optional<int> CursorSizeFrom(std::string_view text)
{
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    // The whole text must be a decimal number from 8 to kMaxCursorImageSize; "24px", " 24", "+24",
    // "4" and values overflowing int are all rejected.
    if (error != std::errc() || end != text.data() + text.size() || size < kMinStatedCursorSize ||
        size > kMaxCursorImageSize)
        return std::nullopt;
    return size;
}

int DefaultCursorSize()
{
    const char* stated = std::getenv("XCURSOR_SIZE");
    // An unset or rejected XCURSOR_SIZE gives kFallbackCursorSize.
    return (stated ? CursorSizeFrom(stated) : std::nullopt).value_or(kFallbackCursorSize);
}

} // namespace platform
