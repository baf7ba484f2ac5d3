#include "platform/qt/cursor_file.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace platform {
namespace {

constexpr std::int64_t kRiffHeaderBytes = 12;
constexpr std::int64_t kChunkHeaderBytes = 8;
constexpr std::int64_t kAnihBytes = 36;
constexpr std::uint32_t kFlagIcon = 1;
constexpr std::uint32_t kFlagSequence = 2;
constexpr std::int64_t kJiffiesPerSecond = 60;
constexpr int kFallbackCursorSize = 32;
constexpr int kMinEnvironmentCursorSize = 8;

constexpr std::int64_t kIconDirBytes = 6;
constexpr std::int64_t kIconEntryBytes = 16;
constexpr std::int64_t kDibHeaderBytes = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint16_t kTypeIcon = 1;
constexpr std::uint16_t kTypeCursor = 2;

// Signature, IHDR length, "IHDR", width, height, depth..interlace, CRC.
constexpr std::int64_t kPngMinBytes = 8 + 4 + 4 + 13 + 4;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

std::uint16_t U16(QByteArrayView bytes, std::int64_t at) {
    return qFromLittleEndian<quint16>(bytes.data() + at);
}
std::uint32_t U32(QByteArrayView bytes, std::int64_t at) {
    return qFromLittleEndian<quint32>(bytes.data() + at);
}
std::int32_t I32(QByteArrayView bytes, std::int64_t at) {
    return qFromLittleEndian<qint32>(bytes.data() + at);
}
std::uint32_t BigU32(QByteArrayView bytes, std::int64_t at) {
    return qFromBigEndian<quint32>(bytes.data() + at);
}

bool Is(QByteArrayView id, const char (&tag)[5]) {
    return id.size() == 4 && std::memcmp(id.data(), tag, 4) == 0;
}

// A four-character code as text for messages; bytes that do not print become '?'.
QString FourCc(QByteArrayView id) {
    QString text;
    for (const char c : id) text += (c >= 0x20 && c < 0x7f) ? QChar::fromLatin1(c) : QChar(u'?');
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

AniLoadResult Fail(AniError error, QString detail) {
    AniLoadResult result;
    result.error = error;
    result.detail = std::move(detail);
    return result;
}

struct Chunk {
    QByteArrayView id;
    QByteArrayView data;
    std::int64_t offset = 0;  // of the chunk header, from the start of the file
};

// Walks a list of chunks (id, little-endian size, data, pad to even size).
// Next() returns false at the end of the list and also when a header or a
// size runs past it, which truncated() then tells apart.
class ChunkWalker {
public:
    ChunkWalker(QByteArrayView list, std::int64_t offset) : list_(list), offset_(offset) {}

    bool Next(Chunk& chunk) {
        const std::int64_t left = list_.size() - pos_;
        if (left == 0) return false;
        if (left < kChunkHeaderBytes) {
            problem_ = QStringLiteral("%1 stray bytes at byte %2").arg(left).arg(offset_ + pos_);
            return false;
        }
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
        pos_ += kChunkHeaderBytes + size;
        // The pad byte may be missing after the last chunk.
        if (size % 2 != 0 && pos_ < list_.size()) ++pos_;
        return true;
    }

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
    QString why;  // set when image is null
};

ImageOrWhy Why(QString why) { return {QImage(), std::move(why)}; }

bool IsPng(QByteArrayView data) {
    return data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0;
}

ImageOrWhy DecodePng(QByteArrayView png) {
    // Qt would allocate whatever IHDR claims; check it first.
    if (png.size() < kPngMinBytes) return Why(QStringLiteral("PNG of %1 bytes is too short").arg(png.size()));
    if (!Is(png.sliced(12, 4), "IHDR")) return Why(QStringLiteral("PNG does not start with IHDR"));
    const std::uint32_t width = BigU32(png, 16);
    const std::uint32_t height = BigU32(png, 20);
    if (width < 1 || width > kMaxCursorImageSize || height < 1 || height > kMaxCursorImageSize)
        return Why(QStringLiteral("PNG of %1 x %2 pixels is outside 1..%3").arg(width).arg(height).arg(kMaxCursorImageSize));
    QImage image;
    if (!image.loadFromData(png, "PNG")) return Why(QStringLiteral("PNG does not decode"));
    if (image.width() != static_cast<int>(width) || image.height() != static_cast<int>(height))
        return Why(QStringLiteral("PNG decodes to another size than IHDR says"));
    return {image.convertToFormat(QImage::Format_ARGB32), {}};
}

// A DIB as stored in icons: BITMAPINFOHEADER with the height doubled, the
// palette, the XOR bitmap bottom-up, then the 1-bit AND mask bottom-up.
ImageOrWhy DecodeDib(QByteArrayView dib) {
    if (dib.size() < kDibHeaderBytes) return Why(QStringLiteral("DIB of %1 bytes has no room for its header").arg(dib.size()));
    const std::int64_t headerSize = U32(dib, 0);
    if (headerSize < kDibHeaderBytes || headerSize > dib.size())
        return Why(QStringLiteral("DIB header size %1 is not supported").arg(headerSize));
    const std::int64_t width = I32(dib, 4);
    const std::int64_t doubledHeight = I32(dib, 8);
    const int bitCount = U16(dib, 14);
    const std::uint32_t compression = U32(dib, 16);
    const std::int64_t colorsUsed = U32(dib, 32);

    if (width < 1 || width > kMaxCursorImageSize)
        return Why(QStringLiteral("DIB width %1 is outside 1..%2").arg(width).arg(kMaxCursorImageSize));
    if (doubledHeight < 2 || doubledHeight > 2 * kMaxCursorImageSize || doubledHeight % 2 != 0)
        return Why(QStringLiteral("DIB height %1 is not twice a height in 1..%2").arg(doubledHeight).arg(kMaxCursorImageSize));
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return Why(QStringLiteral("DIB of %1 bits per pixel is not supported").arg(bitCount));
    if (compression != kBiRgb) return Why(QStringLiteral("DIB compression %1 is not supported").arg(compression));

    const std::int64_t height = doubledHeight / 2;
    std::int64_t paletteSize = 0;
    if (bitCount <= 8) {
        const std::int64_t full = std::int64_t{1} << bitCount;
        if (colorsUsed > full) return Why(QStringLiteral("DIB palette of %1 colours for %2 bits").arg(colorsUsed).arg(bitCount));
        paletteSize = colorsUsed == 0 ? full : colorsUsed;
    } else {
        // An optional palette may follow even for true colour; skip it.
        if (colorsUsed > 256) return Why(QStringLiteral("DIB palette of %1 colours").arg(colorsUsed));
        paletteSize = colorsUsed;
    }
    const std::int64_t xorStride = (width * bitCount + 31) / 32 * 4;
    const std::int64_t andStride = (width + 31) / 32 * 4;
    const std::int64_t paletteAt = headerSize;
    const std::int64_t xorAt = paletteAt + paletteSize * 4;
    const std::int64_t andAt = xorAt + xorStride * height;
    const std::int64_t needed = andAt + andStride * height;
    if (andAt > dib.size()) return Why(QStringLiteral("DIB needs %1 bytes, has %2").arg(needed).arg(dib.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(dib.data());

    // Legacy 32-bit frames leave the alpha bytes at zero and rely on the mask;
    // with real alpha the mask is not used, and some writers leave it out.
    bool hasAlpha = false;
    if (bitCount == 32) {
        for (std::int64_t row = 0; row < height && !hasAlpha; ++row)
            for (std::int64_t x = 0; x < width && !hasAlpha; ++x)
                hasAlpha = bytes[xorAt + row * xorStride + x * 4 + 3] != 0;
    }
    if (!hasAlpha && needed > dib.size())
        return Why(QStringLiteral("DIB needs %1 bytes with its mask, has %2").arg(needed).arg(dib.size()));

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (image.isNull()) return Why(QStringLiteral("no memory for a %1 x %2 image").arg(width).arg(height));

    auto paletteColor = [&](std::int64_t index) -> QRgb {
        if (index >= paletteSize) return qRgb(0, 0, 0);
        const unsigned char* quad = bytes + paletteAt + index * 4;
        return qRgb(quad[2], quad[1], quad[0]);
    };
    auto masked = [&](std::int64_t row, std::int64_t x) {
        const unsigned char maskByte = bytes[andAt + row * andStride + x / 8];
        return (maskByte >> (7 - x % 8) & 1) != 0;
    };

    for (std::int64_t row = 0; row < height; ++row) {
        const unsigned char* src = bytes + xorAt + row * xorStride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(height - 1 - row)));
        for (std::int64_t x = 0; x < width; ++x) {
            QRgb pixel = 0;
            switch (bitCount) {
            case 1: pixel = paletteColor(src[x / 8] >> (7 - x % 8) & 1); break;
            case 4: pixel = paletteColor(x % 2 == 0 ? src[x / 2] >> 4 : src[x / 2] & 0x0f); break;
            case 8: pixel = paletteColor(src[x]); break;
            case 24: pixel = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]); break;
            default: {
                const unsigned char* bgra = src + x * 4;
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

struct DirectoryEntry {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitCount = 0;
    QPoint hotspot;
    std::int64_t bytes = 0;
    std::int64_t offset = 0;
};

DirectoryEntry ReadEntry(QByteArrayView file, std::int64_t index, bool cursor) {
    const std::int64_t at = kIconDirBytes + index * kIconEntryBytes;
    const auto* raw = reinterpret_cast<const unsigned char*>(file.data() + at);
    DirectoryEntry entry;
    entry.width = raw[0] == 0 ? 256 : raw[0];
    entry.height = raw[1] == 0 ? 256 : raw[1];
    // Cursors keep the hotspot where icons keep planes and bit count.
    if (cursor) entry.hotspot = QPoint(U16(file, at + 4), U16(file, at + 6));
    else entry.bitCount = U16(file, at + 6);
    entry.bytes = U32(file, at + 8);
    entry.offset = U32(file, at + 12);
    return entry;
}

struct FrameOrWhy {
    CursorFrame frame;
    QString why;  // set when the frame failed
};

FrameOrWhy DecodeIconFile(QByteArrayView file, int size) {
    auto fail = [](QString why) { return FrameOrWhy{{}, std::move(why)}; };
    if (file.size() < kIconDirBytes) return fail(QStringLiteral("%1 bytes hold no icon directory").arg(file.size()));
    if (U16(file, 0) != 0) return fail(QStringLiteral("icon directory reserved field is %1").arg(U16(file, 0)));
    const std::uint16_t type = U16(file, 2);
    if (type != kTypeIcon && type != kTypeCursor)
        return fail(QStringLiteral("resource type %1 is neither icon (1) nor cursor (2)").arg(type));
    const std::int64_t count = U16(file, 4);
    if (count == 0) return fail(QStringLiteral("icon directory lists no image"));
    if (kIconDirBytes + count * kIconEntryBytes > file.size())
        return fail(QStringLiteral("icon directory of %1 entries runs past %2 bytes").arg(count).arg(file.size()));

    // Closest size first; on a tie the larger one (scaling down looks better),
    // then for icons the deeper colour, then the earlier entry.
    const bool cursor = type == kTypeCursor;
    std::int64_t best = 0;
    auto rank = [&](std::int64_t index) {
        const DirectoryEntry e = ReadEntry(file, index, cursor);
        const std::int64_t distance = std::abs(e.width - size) + std::abs(e.height - size);
        return std::make_tuple(distance, e.width < size, -e.bitCount, index);
    };
    for (std::int64_t i = 1; i < count; ++i)
        if (rank(i) < rank(best)) best = i;

    const DirectoryEntry entry = ReadEntry(file, best, cursor);
    if (entry.offset + entry.bytes > file.size())
        return fail(QStringLiteral("image %1 at byte %2 of %3 bytes runs past %4 bytes")
                        .arg(best)
                        .arg(entry.offset)
                        .arg(entry.bytes)
                        .arg(file.size()));
    const QByteArrayView data = file.sliced(entry.offset, entry.bytes);
    ImageOrWhy decoded = IsPng(data) ? DecodePng(data) : DecodeDib(data);
    if (decoded.image.isNull()) return fail(QStringLiteral("image %1: %2").arg(best).arg(decoded.why));

    QImage image = std::move(decoded.image);
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    QPoint hotspot(size / 2, size / 2);
    if (cursor) {
        const std::int64_t x = std::min<std::int64_t>(entry.hotspot.x(), width - 1);
        const std::int64_t y = std::min<std::int64_t>(entry.hotspot.y(), height - 1);
        hotspot = QPoint(static_cast<int>(x * size / width), static_cast<int>(y * size / height));
    }
    if (width != size || height != size)
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return fail(QStringLiteral("no memory to scale image %1").arg(best));
    return {{std::move(image), hotspot}, {}};
}

int JiffiesToMillis(std::uint32_t jiffies, std::uint32_t fallback) {
    std::int64_t j = jiffies != 0 ? jiffies : fallback;
    j = std::max<std::int64_t>(j, 1);
    return static_cast<int>(std::min<std::int64_t>((j * 1000 + kJiffiesPerSecond / 2) / kJiffiesPerSecond, INT_MAX));
}

}  // namespace

const char* AniErrorName(AniError error) {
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

AniLoadResult ParseAnimatedCursor(QByteArrayView bytes, int defaultSize) {
    const int size = std::clamp(defaultSize, 1, kMaxCursorImageSize);
    if (bytes.size() > kMaxAniFileBytes)
        return Fail(AniError::TooLarge, QStringLiteral("%1 bytes, at most %2 are read").arg(bytes.size()).arg(kMaxAniFileBytes));
    if (bytes.size() < kRiffHeaderBytes)
        return Fail(AniError::Truncated, QStringLiteral("%1 bytes, a RIFF header needs 12").arg(bytes.size()));
    if (!Is(bytes.first(4), "RIFF")) return Fail(AniError::BadMagic, QStringLiteral("starts with %1, not 'RIFF'").arg(FourCc(bytes.first(4))));
    if (!Is(bytes.sliced(8, 4), "ACON"))
        return Fail(AniError::BadMagic, QStringLiteral("RIFF form type %1, not 'ACON'").arg(FourCc(bytes.sliced(8, 4))));
    const std::int64_t riffSize = U32(bytes, 4);
    if (riffSize < 4 || riffSize > bytes.size() - 8)
        return Fail(AniError::Truncated, QStringLiteral("RIFF size %1 does not fit %2 bytes").arg(riffSize).arg(bytes.size()));

    // Bytes past the RIFF size are not part of the file; ignore them.
    ChunkWalker top(bytes.sliced(kRiffHeaderBytes, riffSize - 4), kRiffHeaderBytes);
    std::optional<Chunk> anih, rate, seq, fram;
    for (Chunk chunk; top.Next(chunk);) {
        std::optional<Chunk>* slot = nullptr;
        if (Is(chunk.id, "anih")) slot = &anih;
        else if (Is(chunk.id, "rate")) slot = &rate;
        else if (Is(chunk.id, "seq ")) slot = &seq;
        else if (Is(chunk.id, "LIST")) {
            if (chunk.data.size() < 4)
                return Fail(AniError::Truncated, QStringLiteral("LIST at byte %1 has no room for its type").arg(chunk.offset));
            if (Is(chunk.data.first(4), "fram")) slot = &fram;
        }
        if (slot == nullptr) continue;  // INFO lists and anything unknown
        if (slot->has_value())
            return Fail(AniError::BadHeader, QStringLiteral("second %1 chunk at byte %2").arg(FourCc(chunk.id)).arg(chunk.offset));
        *slot = chunk;
    }
    if (top.truncated()) return Fail(AniError::Truncated, top.problem());

    if (!anih) return Fail(AniError::BadHeader, QStringLiteral("no 'anih' chunk"));
    if (anih->data.size() < kAnihBytes)
        return Fail(AniError::BadHeader, QStringLiteral("'anih' of %1 bytes, 36 needed").arg(anih->data.size()));
    const std::int64_t frameCount = U32(anih->data, 4);
    const std::int64_t declaredSteps = U32(anih->data, 8);
    const std::uint32_t displayRate = U32(anih->data, 28);
    const std::uint32_t flags = U32(anih->data, 32);
    if ((flags & kFlagIcon) == 0) return Fail(AniError::BadHeader, QStringLiteral("raw frames (flags %1) are not supported").arg(flags));
    if (frameCount == 0) return Fail(AniError::NoFrames, QStringLiteral("'anih' declares no frame"));
    if (frameCount > kMaxAniFrames)
        return Fail(AniError::TooLarge, QStringLiteral("%1 frames, at most %2").arg(frameCount).arg(kMaxAniFrames));
    const bool sequenced = (flags & kFlagSequence) != 0;
    const std::int64_t stepCount = sequenced ? declaredSteps : frameCount;
    if (stepCount == 0) return Fail(AniError::BadHeader, QStringLiteral("'anih' declares no step"));
    if (stepCount > kMaxAniSteps) return Fail(AniError::TooLarge, QStringLiteral("%1 steps, at most %2").arg(stepCount).arg(kMaxAniSteps));
    if (frameCount * size * size > kMaxAniTotalPixels)
        return Fail(AniError::TooLarge, QStringLiteral("%1 frames of %2 x %2 pixels are too many").arg(frameCount).arg(size));

    if (!fram) return Fail(AniError::NoFrames, QStringLiteral("no 'fram' list"));
    std::vector<QByteArrayView> iconFiles;
    iconFiles.reserve(static_cast<std::size_t>(frameCount));
    ChunkWalker frames(fram->data.sliced(4), fram->offset + kChunkHeaderBytes + 4);
    for (Chunk chunk; frames.Next(chunk);) {
        if (!Is(chunk.id, "icon")) continue;
        if (static_cast<std::int64_t>(iconFiles.size()) == frameCount)
            return Fail(AniError::FrameCountMismatch, QStringLiteral("more than the %1 frames declared").arg(frameCount));
        iconFiles.push_back(chunk.data);
    }
    if (frames.truncated()) return Fail(AniError::Truncated, frames.problem());
    if (static_cast<std::int64_t>(iconFiles.size()) != frameCount)
        return Fail(AniError::FrameCountMismatch, QStringLiteral("%1 frames found, %2 declared").arg(iconFiles.size()).arg(frameCount));

    AnimatedCursorData cursor;
    const auto steps = static_cast<std::size_t>(stepCount);
    cursor.sequence.resize(steps);
    if (sequenced) {
        if (!seq) return Fail(AniError::BadSequence, QStringLiteral("sequence flag set but no 'seq ' chunk"));
        if (seq->data.size() < stepCount * 4)
            return Fail(AniError::BadSequence, QStringLiteral("'seq ' of %1 bytes for %2 steps").arg(seq->data.size()).arg(stepCount));
        for (std::size_t i = 0; i < steps; ++i) {
            const std::int64_t index = U32(seq->data, static_cast<std::int64_t>(i) * 4);
            if (index >= frameCount)
                return Fail(AniError::BadSequence, QStringLiteral("step %1 shows frame %2 of %3").arg(i).arg(index).arg(frameCount));
            cursor.sequence[i] = static_cast<int>(index);
        }
    } else {
        for (std::size_t i = 0; i < steps; ++i) cursor.sequence[i] = static_cast<int>(i);
    }

    cursor.stepMillis.resize(steps);
    if (rate && rate->data.size() < stepCount * 4)
        return Fail(AniError::BadRate, QStringLiteral("'rate' of %1 bytes for %2 steps").arg(rate->data.size()).arg(stepCount));
    for (std::size_t i = 0; i < steps; ++i) {
        const std::uint32_t jiffies = rate ? U32(rate->data, static_cast<std::int64_t>(i) * 4) : displayRate;
        cursor.stepMillis[i] = JiffiesToMillis(jiffies, displayRate);
    }

    cursor.frames.reserve(iconFiles.size());
    for (std::size_t i = 0; i < iconFiles.size(); ++i) {
        FrameOrWhy decoded = DecodeIconFile(iconFiles[i], size);
        if (!decoded.why.isEmpty()) return Fail(AniError::BadFrame, QStringLiteral("frame %1: %2").arg(i).arg(decoded.why));
        cursor.frames.push_back(std::move(decoded.frame));
    }

    AniLoadResult result;
    result.cursor = std::move(cursor);
    return result;
}

AniLoadResult ReadAnimatedCursor(const QString& path, int defaultSize) {
    const QFileInfo info(path);
    if (!info.exists()) return Fail(AniError::NotFound, QStringLiteral("no file at %1").arg(path));
    if (!info.isFile()) return Fail(AniError::Unreadable, QStringLiteral("%1 is not a regular file").arg(path));
    if (info.size() > kMaxAniFileBytes)
        return Fail(AniError::TooLarge, QStringLiteral("%1 has %2 bytes, at most %3 are read").arg(path).arg(info.size()).arg(kMaxAniFileBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Fail(AniError::Unreadable, QStringLiteral("%1: %2").arg(path, file.errorString()));
    // One byte more than allowed tells a file that grew since the size check.
    const QByteArray bytes = file.read(kMaxAniFileBytes + 1);
    if (file.error() != QFileDevice::NoError) return Fail(AniError::Unreadable, QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (bytes.size() > kMaxAniFileBytes) return Fail(AniError::TooLarge, QStringLiteral("%1 grew past %2 bytes").arg(path).arg(kMaxAniFileBytes));
    AniLoadResult result = ParseAnimatedCursor(bytes, defaultSize);
    if (!result) result.detail = path + QStringLiteral(": ") + result.detail;
    return result;
}

int DefaultCursorSize() {
    bool ok = false;
    const int size = qEnvironmentVariable("XCURSOR_SIZE").toInt(&ok, 10);
    return ok && size >= kMinEnvironmentCursorSize && size <= kMaxCursorImageSize ? size : kFallbackCursorSize;
}

}  // namespace platform
