// SPDX-License-Identifier: MIT
#include "platform/qt/cursor_file.h"
#include "support/ani_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <memory>

using namespace ani_fixtures;
using platform::AniError;

namespace platform {
// Lets QCOMPARE print error names.
char* toString(AniError error) { return qstrdup(AniErrorName(error)); }
} // namespace platform

namespace {

// Each colour has alpha 0xff, so a decoded pixel matches only if the decoder also produces a fully
// opaque alpha.
constexpr QRgb kRed = 0xffff0000u;
constexpr QRgb kGreen = 0xff00ff00u;
constexpr QRgb kBlue = 0xff0000ffu;
constexpr QRgb kWhite = 0xffffffffu;
constexpr QRgb kBlack = 0xff000000u;

// A 16-pixel cursor stored as a 4-bit DIB with its hotspot at (1, 1). The colour argument makes
// frames differ, so a test can tell which frame it got.
QByteArray SmallCursor(QRgb color = kRed) { return CursorFile(DibImage(Pattern(16, color, kBlue), 4, {1, 1})); }

QByteArray ThreeFrameFile()
{
    // The sequence plays frames 0, 1, 2, 1. The step rated 0 falls back to displayRate 3, so the
    // steps last 6, 12, 3 and 60 jiffies of 1/60 s, which are 100, 200, 50 and 1000 ms.
    return AniFile({.frames = {SmallCursor(kRed), SmallCursor(kGreen), SmallCursor(kWhite)},
                    .sequence = {0, 1, 2, 1},
                    .rates = {6, 12, 0, 60},
                    .displayRate = 3});
}

// A file whose RIFF size still fits after cutting it to n bytes.
QByteArray CutTo(const QByteArray& file, qsizetype n)
{
    QByteArray cut = file.left(n);
    // The RIFF size counts the bytes after the 8-byte "RIFF" and size header, so n - 8 keeps the
    // outer container consistent and the cut must be caught by the inner chunks. Below 8 bytes
    // there is no whole size field to patch.
    if (n >= 8) PatchU32(cut, 4, static_cast<quint32>(n - 8));
    return cut;
}

// Where the data of the first chunk with this id starts.
qsizetype DataOf(const QByteArray& file, const char* id) { return file.indexOf(id) + 8; }

// Builds an ACON form with an anih from the given header and only the caller's chunks after it, so
// the header can disagree with the content.
QByteArray WithAnih(const AniHeader& header, const QByteArray& rest) { return Riff("ACON", Anih(header) + rest); }

// Wraps each frame in an "icon" chunk inside a "fram" LIST, without the anih that AniFile would
// add.
QByteArray FramList(const std::vector<QByteArray>& frames)
{
    QByteArray icons;
    for (const QByteArray& f : frames) icons += Chunk("icon", f);
    return List("fram", icons);
}

// Turns the parser's std::vector results into QList<int>, so they compare directly with the QList
// columns of the test data.
QList<int> ToList(const std::vector<int>& values) { return QList<int>(values.begin(), values.end()); }

} // namespace

// A data-driven test: each _data slot fills rows, and QTest runs each row through the slot of the
// same name without the suffix.
class TestAniCursor : public QObject {
    Q_OBJECT

private slots:
    void readsSequenceAndTiming_data();
    void readsSequenceAndTiming();
    void decodesPixels_data();
    void decodesPixels();
    void scalesAsQtDoes_data();
    void scalesAsQtDoes();
    void picksClosestImage_data();
    void picksClosestImage();
    void placesHotspot_data();
    void placesHotspot();
    void rejects_data();
    void rejects();
    void rejectsEveryTruncation();
    void limitsTotalPixels_data();
    void limitsTotalPixels();
    void readsFiles_data();
    void readsFiles();
    void neverBlocksOnFifoSwappedIn();
    void describesWhyNotLoaded_data();
    void describesWhyNotLoaded();
    void defaultCursorSize_data();
    void defaultCursorSize();
    void cleanup();

private:
    // Shared by the tests that read from disk. It lives as long as the test object, so files from
    // earlier rows stay in place.
    QTemporaryDir dir_;
};

void TestAniCursor::readsSequenceAndTiming_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QList<int>>("sequence");
    QTest::addColumn<QList<int>>("millis");

    const QByteArray one = SmallCursor(kRed);
    const QByteArray two = SmallCursor(kGreen);
    // 167 ms is ten jiffies of 1/60 s, rounded: 10 * 1000 / 60 = 166.7.
    QTest::newRow("one frame") << AniFile({.frames = {one}}) << 1 << QList<int>{0} << QList<int>{167};
    // With no seq chunk the steps are the frames in order. displayRate 6 gives 6 * 1000 / 60 = 100
    // ms per step.
    QTest::newRow("frames in order at the display rate") << AniFile({.frames = {one, two, one}, .displayRate = 6}) << 3
                                                         << QList<int>{0, 1, 2} << QList<int>{100, 100, 100};
    QTest::newRow("rate and seq") << ThreeFrameFile() << 3 << QList<int>{0, 1, 2, 1} << QList<int>{100, 200, 50, 1000};
    // Rate 0 with displayRate 0 leaves one jiffy: 1000 / 60 = 16.7, rounded to 17 ms. The second
    // step's own rate of 6 gives 100 ms.
    QTest::newRow("zero rates fall back to one jiffy")
        << AniFile({.frames = {one, two}, .rates = {0, 6}, .displayRate = 0}) << 2 << QList<int>{0, 1}
        << QList<int>{17, 100};
    // 0xffffffff jiffies come to about 7.2e10 ms, far past INT_MAX, so the step must saturate
    // instead of wrapping.
    QTest::newRow("huge rate is clamped")
        << AniFile({.frames = {one}, .rates = {0xffffffffu}}) << 1 << QList<int>{0} << QList<int>{INT_MAX};
    // Two huge steps on frame 0 stay two separate INT_MAX entries, so consecutive steps on one
    // frame are not merged into a sum.
    QTest::newRow("huge rates on one frame in a row")
        << LongStepsFile(one, two) << 2 << QList<int>{0, 0, 1} << QList<int>{INT_MAX, INT_MAX, 100};
    // A seq chunk counts only when the header's sequence flag is set; without the flag, the frames
    // play in order.
    QTest::newRow("seq without the sequence flag is ignored")
        << AniFile({.frames = {one, two}, .displayRate = 6, .extraChunks = Chunk("seq ", Dwords({1, 1, 1}))}) << 2
        << QList<int>{0, 1} << QList<int>{100, 100};
    // The one-byte "junk" chunk is odd-sized, so a pad byte follows it, and the parser must step
    // over that byte to stay aligned.
    QTest::newRow("INFO list, unknown and odd-sized chunks are skipped")
        << AniFile({.frames = {one},
                    .displayRate = 6,
                    .extraChunks = List("INFO", Chunk("INAM", "abc")) + Chunk("junk", "x")})
        << 1 << QList<int>{0} << QList<int>{100};
    // The RIFF size bounds the parse, so bytes past it are never read as chunks.
    QTest::newRow("bytes after the RIFF size are ignored")
        << AniFile({.frames = {one}, .displayRate = 6}) + "trailing" << 1 << QList<int>{0} << QList<int>{100};
    QByteArray noFinalPad = Anih({}) + FramList({one}) + Chunk("junk", "x");
    // Removes the pad byte that would follow the odd-sized final chunk, so the file ends right
    // after that chunk's data.
    noFinalPad.chop(1);
    QTest::newRow("pad byte missing after the last chunk")
        << Riff("ACON", noFinalPad) << 1 << QList<int>{0} << QList<int>{167};
}

void TestAniCursor::readsSequenceAndTiming()
{
    QFETCH(QByteArray, file);
    QFETCH(int, frames);
    QFETCH(QList<int>, sequence);
    QFETCH(QList<int>, millis);

    // Asks for a 32-pixel cursor. The loop below expects every frame scaled to 32 x 32 ARGB32,
    // whatever its stored size.
    const platform::AniLoadResult result = platform::ParseAnimatedCursor(file, 32);
    // The result converts to true on success. On failure its detail text becomes the failure
    // message.
    QVERIFY2(result, qPrintable(result.detail));
    QCOMPARE(static_cast<int>(result.cursor->frames.size()), frames);
    QCOMPARE(ToList(result.cursor->sequence), sequence);
    QCOMPARE(ToList(result.cursor->stepMillis), millis);
    for (const platform::CursorFrame& frame : result.cursor->frames) {
        QCOMPARE(frame.image.size(), QSize(32, 32));
        QCOMPARE(frame.image.format(), QImage::Format_ARGB32);
    }
}

void TestAniCursor::decodesPixels_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");

    // Odd width: every format needs row padding.
    const QImage twoColour = Pattern(21, kRed, kBlue);
    // Width 21 forces padded rows: an 8-bit row of 21 bytes pads to 24, and a 24-bit row of 63
    // bytes pads to 64.
    const QImage blackWhite = Pattern(21, kWhite, kBlack);
    // Each case puts one image into a single-frame file. The directory type defaults to cursor.
    auto ani = [](const IconImage& image, quint16 type = kTypeCursor) {
        return AniFile({.frames = {IconFile(type, {image})}});
    };
    QTest::newRow("1 bit") << ani(DibImage(blackWhite, 1)) << blackWhite;
    QTest::newRow("4 bit") << ani(DibImage(twoColour, 4)) << twoColour;
    QTest::newRow("8 bit") << ani(DibImage(twoColour, 8)) << twoColour;
    QTest::newRow("24 bit") << ani(DibImage(twoColour, 24)) << twoColour;
    QTest::newRow("32 bit with alpha") << ani(DibImage(twoColour, 32)) << twoColour;
    // Every alpha is zero here, so transparency must come from the AND mask. Taking the zero alpha
    // literally would make every pixel transparent, and the comparison would fail.
    QTest::newRow("32 bit, zero alpha, mask decides")
        << ani({.data = Dib(twoColour, 32, true), .width = 21, .height = 21, .bitCount = 32}) << twoColour;
    // The AND mask of a 21-pixel row is 21 bits padded to 4 bytes; over 21 rows that is 84 = 4 *
    // 21 bytes, so chopping them drops the mask entirely.
    const QByteArray noMask = Dib(twoColour, 32).chopped(4 * 21);
    QTest::newRow("32 bit with alpha needs no mask")
        << ani({.data = noMask, .width = 21, .height = 21, .bitCount = 32}) << twoColour;
    QTest::newRow("PNG") << ani(PngImage(twoColour)) << twoColour;
    QTest::newRow("icon type") << ani(DibImage(twoColour, 8), kTypeIcon) << twoColour;
    const QImage big = Pattern(256, kGreen, kRed);
    // A directory entry holds width and height in one byte each, so 256 is stored as 0 and must be
    // read back as 256.
    QTest::newRow("256 pixels, stored as 0 in the entry") << ani(DibImage(big, 24)) << big;

    // Full palettes (clrUsed 0) and indices past a short palette.
    QByteArray fullPalette = Dib(twoColour, 4);
    // Offset 32 of the 40-byte BITMAPINFOHEADER is biClrUsed. Zero there means the full 2^4 = 16
    // palette entries.
    PatchU32(fullPalette, 32, 0);
    // Inserts 13 zero entries after the first three, so the palette has the 16 entries that
    // clrUsed 0 implies and the pixel data starts where the decoder looks for it.
    fullPalette.insert(40 + 3 * 4, QByteArray(13 * 4, '\0'));
    QTest::newRow("4 bit, clrUsed 0 means 16 colours")
        << ani({.data = fullPalette, .width = 21, .height = 21}) << twoColour;
}

void TestAniCursor::decodesPixels()
{
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);

    // Asking for the stored width means no scaling, so the pixels must match exactly.
    const platform::AniLoadResult result = platform::ParseAnimatedCursor(file, expected.width());
    QVERIFY2(result, qPrintable(result.detail));
    const QImage& image = result.cursor->frames.at(0).image;
    QCOMPARE(image.size(), expected.size());
    // Compares pixel by pixel so that a failure names the first wrong pixel and both colours in
    // hex.
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (image.pixel(x, y) != expected.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'))));
}

void TestAniCursor::scalesAsQtDoes_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("size");

    // Qt filters differently when shrinking to less than half; both sides
    // of that line, both ways, and frames that are not square.
    QTest::newRow("16 up to 32") << QSize(16, 16) << 32;
    QTest::newRow("21 down to 16") << QSize(21, 21) << 16;
    QTest::newRow("64 down to 32, exactly half") << QSize(64, 64) << 32;
    QTest::newRow("64 down to 31") << QSize(64, 64) << 31;
    QTest::newRow("65 down to 32") << QSize(65, 65) << 32;
    QTest::newRow("256 down to 32") << QSize(256, 256) << 32;
    QTest::newRow("65 x 20 to 32") << QSize(65, 20) << 32;
    QTest::newRow("64 x 32 to 32") << QSize(64, 32) << 32;
}

void TestAniCursor::scalesAsQtDoes()
{
    QFETCH(QSize, stored);
    QFETCH(int, size);

    // Every colour and alpha differs, so any change of filter shows.
    QImage image(stored, QImage::Format_ARGB32);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x)
            image.setPixel(x, y, qRgba(x * 37 % 256, y * 59 % 256, (x ^ y) % 256, (x * 7 + y * 3) % 256));
    // Fields in order: frames, no sequence, no rates, displayRate 10, no extra chunks. The image
    // is stored as a 32-bit DIB at its real size.
    const QByteArray file =
        AniFile({{CursorFile({Dib(image, 32), stored.width(), stored.height(), 32, {}})}, {}, {}, 10, {}});

    const platform::AniLoadResult result = platform::ParseAnimatedCursor(file, size);
    QVERIFY2(result, qPrintable(result.detail));
    // The expectation is made with Qt's own smooth scaling. The image comparison is exact, so the
    // parser must scale the same way.
    const QImage expected = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(result.cursor->frames.at(0).image, expected);
}

void TestAniCursor::picksClosestImage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<uint>("color");

    // Sizes 16, 32 and 48 are red, green and blue, so the centre colour shows which image was
    // chosen.
    const QByteArray sizes =
        AniFile({.frames = {IconFile(kTypeCursor, {DibImage(Filled(16, kRed), 24), DibImage(Filled(32, kGreen), 24),
                                                   DibImage(Filled(48, kBlue), 24)})}});
    QTest::newRow("exact size") << sizes << 32 << uint{kGreen};
    // 40 is 8 away from both 32 and 48; the tie goes to the larger image, which is then scaled
    // down.
    QTest::newRow("tie between 32 and 48 takes 48") << sizes << 40 << uint{kBlue};
    // 24 is 8 away from both 16 and 32; here too the tie goes to the larger image.
    QTest::newRow("tie between 16 and 32 takes 32") << sizes << 24 << uint{kGreen};
    QTest::newRow("larger than all") << sizes << 100 << uint{kBlue};
    QTest::newRow("smaller than all") << sizes << 8 << uint{kRed};
    // All three images are 32 pixels, at depths 4, 24 and 8. The 24-bit blue image must win.
    const QByteArray depths =
        AniFile({.frames = {IconFile(kTypeIcon, {DibImage(Filled(32, kRed), 4), DibImage(Filled(32, kBlue), 24),
                                                 DibImage(Filled(32, kGreen), 8)})}});
    QTest::newRow("same size icons: deepest colour") << depths << 32 << uint{kBlue};
}

void TestAniCursor::picksClosestImage()
{
    QFETCH(QByteArray, file);
    QFETCH(int, size);
    QFETCH(uint, color);

    const platform::AniLoadResult result = platform::ParseAnimatedCursor(file, size);
    QVERIFY2(result, qPrintable(result.detail));
    const QImage& image = result.cursor->frames.at(0).image;
    // The chosen image is scaled to the requested size. The centre of a single-colour image keeps
    // that colour.
    QCOMPARE(image.size(), QSize(size, size));
    QCOMPARE(image.pixel(size / 2, size / 2), QRgb{color});
}

void TestAniCursor::placesHotspot_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<QPoint>("hotspot");

    // The hotspot is given in stored pixels of an 8-bit cursor image.
    auto cursor = [](int imageSize, QPoint hotspot) {
        return AniFile({.frames = {CursorFile(DibImage(Pattern(imageSize, kRed, kBlue), 8, hotspot))}});
    };
    QTest::newRow("unscaled") << cursor(32, {3, 5}) << 32 << QPoint(3, 5);
    // 16 to 32 doubles coordinates: (15, 7) becomes (30, 14).
    QTest::newRow("scaled up") << cursor(16, {15, 7}) << 32 << QPoint(30, 14);
    // 48 to 32 scales by 2/3: 47 gives 31.3, truncated to 31, and 24 gives 16.
    QTest::newRow("scaled down") << cursor(48, {47, 24}) << 32 << QPoint(31, 16);
    // x = 40 lies past the 16-pixel image. The expected 30 is the last column, 15, doubled; y = 2
    // doubles to 4.
    QTest::newRow("outside the image is clamped") << cursor(16, {40, 2}) << 32 << QPoint(30, 4);
    // An icon-type frame has no hotspot, so the centre of the 32-pixel cursor, (16, 16), is used.
    QTest::newRow("icon: the centre") << AniFile(
                                             {.frames = {IconFile(kTypeIcon, {DibImage(Pattern(16, kRed, kBlue), 8)})}})
                                      << 32 << QPoint(16, 16);
    // A PNG image inside a cursor directory still takes its hotspot from the directory entry.
    QTest::newRow("PNG cursor") << AniFile({.frames = {CursorFile(PngImage(Pattern(32, kRed, kBlue), {9, 10}))}}) << 32
                                << QPoint(9, 10);
}

void TestAniCursor::placesHotspot()
{
    QFETCH(QByteArray, file);
    QFETCH(int, size);
    QFETCH(QPoint, hotspot);

    const platform::AniLoadResult result = platform::ParseAnimatedCursor(file, size);
    QVERIFY2(result, qPrintable(result.detail));
    QCOMPARE(result.cursor->frames.at(0).hotspot, hotspot);
}

void TestAniCursor::rejects_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<AniError>("error");

    const QByteArray frame = SmallCursor();
    const QByteArray valid = AniFile({.frames = {frame}});
    const QByteArray three = ThreeFrameFile();
    auto patched = [](QByteArray file, qsizetype at, quint32 value) {
        PatchU32(file, at, value);
        return file;
    };
    auto withFrame = [](const QByteArray& iconFile) { return AniFile({.frames = {iconFile}}); };

    // Container
    QTest::newRow("empty") << QByteArray() << AniError::Truncated;
    // A RIFF header takes 12 bytes ("RIFF", size, form type), so 11 bytes cannot hold one.
    QTest::newRow("shorter than a RIFF header") << valid.left(11) << AniError::Truncated;
    QTest::newRow("wrong magic") << QByteArray("RIFX") + valid.mid(4) << AniError::BadMagic;
    // The form type must be "ACON"; a well-formed RIFF of another form is refused.
    QTest::newRow("wrong form type") << Riff("AVI ", valid.mid(12)) << AniError::BadMagic;
    // A RIFF size equal to the file size claims 8 more bytes than follow the header.
    QTest::newRow("RIFF size past the end")
        << patched(valid, 4, static_cast<quint32>(valid.size())) << AniError::Truncated;
    // A size of 2 cannot even hold the 4-byte form type.
    QTest::newRow("RIFF size too small for the form type") << patched(valid, 4, 2) << AniError::Truncated;
    // Offset 16 is the size field of the first chunk: 12 bytes of RIFF header plus its 4-byte id.
    QTest::newRow("chunk size past the end") << patched(valid, 16, 0xfffffff0u) << AniError::Truncated;
    // DataOf - 4 is the size field of the first icon chunk.
    QTest::newRow("icon size past the end") << patched(three, DataOf(three, "icon") - 4, 5000) << AniError::Truncated;
    // anih data starts at byte 20, so cutting at 30 leaves 10 of its 36 bytes.
    QTest::newRow("cut inside anih") << CutTo(valid, 30) << AniError::Truncated;
    // 12 bytes of RIFF header, 8 of anih header and 36 of anih data, then 5 of the next 8-byte
    // chunk header.
    QTest::newRow("cut inside a chunk header") << CutTo(valid, 12 + 8 + 36 + 5) << AniError::Truncated;
    QTest::newRow("cut inside frame data") << CutTo(three, three.size() - 10) << AniError::Truncated;
    // A LIST needs at least a 4-byte list type; "ab" has only 2.
    QTest::newRow("LIST too short for its type") << Riff("ACON", Anih({}) + Chunk("LIST", "ab")) << AniError::Truncated;
    // The 'R' bytes fail the magic check too, so getting TooLarge shows the size is checked first.
    QTest::newRow("over the byte limit") << QByteArray(platform::kMaxAniFileBytes + 1, 'R') << AniError::TooLarge;

    // Header
    QTest::newRow("no anih") << Riff("ACON", FramList({frame})) << AniError::BadHeader;
    // Five dwords make 20 bytes of anih, short of its 36, even though the first dword claims 36.
    QTest::newRow("short anih") << Riff("ACON", Chunk("anih", Dwords({36, 1, 1, 0, 0})) + FramList({frame}))
                                << AniError::BadHeader;
    QTest::newRow("two anih") << Riff("ACON", Anih({}) + Anih({}) + FramList({frame})) << AniError::BadHeader;
    QTest::newRow("two fram lists") << Riff("ACON", Anih({}) + FramList({frame}) + FramList({frame}))
                                    << AniError::BadHeader;
    // Without the icon flag the frames would be raw data, which is refused.
    QTest::newRow("raw frames") << WithAnih({.flags = 0}, FramList({frame})) << AniError::BadHeader;
    QTest::newRow("sequence of zero steps")
        << WithAnih({.steps = 0, .flags = kAfIcon | kAfSequence}, Chunk("seq ", {}) + FramList({frame}))
        << AniError::BadHeader;

    // Counts
    QTest::newRow("zero frames") << WithAnih({.frames = 0}, FramList({})) << AniError::NoFrames;
    QTest::newRow("no fram list") << Riff("ACON", Anih({})) << AniError::NoFrames;
    // The fram list holds no icon chunk, which counts as zero frames against the header's declared
    // count. That gives a mismatch, not NoFrames.
    QTest::newRow("fram list with no icon chunk")
        << WithAnih({}, List("fram", Chunk("junk", "abcd"))) << AniError::FrameCountMismatch;
    QTest::newRow("absurd frame count") << WithAnih({.frames = 100000}, FramList({frame})) << AniError::TooLarge;
    // One past kMaxAniFrames is refused, so the limit itself is allowed.
    QTest::newRow("one frame over the limit")
        << WithAnih({.frames = platform::kMaxAniFrames + 1}, FramList({frame})) << AniError::TooLarge;
    // The seq chunk holds one dword, yet the result is TooLarge, not BadSequence: a step count
    // this large is refused before it is compared with the seq data.
    QTest::newRow("absurd step count") << WithAnih({.steps = 0x40000000u, .flags = kAfIcon | kAfSequence},
                                                   Chunk("seq ", Dwords({0})) + FramList({frame}))
                                       << AniError::TooLarge;
    QTest::newRow("fewer frames than declared")
        << WithAnih({.frames = 3}, FramList({frame, frame})) << AniError::FrameCountMismatch;
    QTest::newRow("more frames than declared")
        << WithAnih({.frames = 1}, FramList({frame, frame})) << AniError::FrameCountMismatch;

    // Sequence and rate
    QTest::newRow("sequence index out of range")
        << AniFile({.frames = {frame, frame}, .sequence = {0, 2}}) << AniError::BadSequence;
    // 0xffffffff must be refused, not wrapped into range.
    QTest::newRow("sequence index far out of range")
        << AniFile({.frames = {frame}, .sequence = {0xffffffffu}}) << AniError::BadSequence;
    QTest::newRow("sequence flag without seq chunk")
        << WithAnih({.flags = kAfIcon | kAfSequence}, FramList({frame})) << AniError::BadSequence;
    // Three steps need three seq entries; only two are given.
    QTest::newRow("seq shorter than the steps")
        << WithAnih({.steps = 3, .flags = kAfIcon | kAfSequence}, Chunk("seq ", Dwords({0, 0})) + FramList({frame}))
        << AniError::BadSequence;
    // Two frames make two steps, and each step needs a rate; only one is given.
    QTest::newRow("rate shorter than the steps")
        << AniFile({.frames = {frame, frame}, .rates = {5}}) << AniError::BadRate;

    // Frames
    QTest::newRow("frame is not an icon file") << withFrame("hello") << AniError::BadFrame;
    // One bad frame anywhere fails the whole file.
    QTest::newRow("second of three frames broken")
        << AniFile({.frames = {frame, "hello", frame}}) << AniError::BadFrame;
    QTest::newRow("icon directory reserved field set") << withFrame(patched(frame, 0, 1)) << AniError::BadFrame;
    // A directory type of 1 is an icon and 2 a cursor; 3 is neither.
    QTest::newRow("resource type 3") << withFrame(U16(0) + U16(3) + frame.mid(4)) << AniError::BadFrame;
    QTest::newRow("directory lists no image") << withFrame(U16(0) + U16(2) + U16(0)) << AniError::BadFrame;
    // The count says 2, but only one 16-byte entry follows the 6-byte directory header.
    QTest::newRow("directory entries past the end")
        << withFrame(U16(0) + U16(2) + U16(2) + frame.mid(6, 16)) << AniError::BadFrame;
    // The first entry starts at offset 6; its image offset is at +12 and its image size at +8.
    QTest::newRow("image offset past the end") << withFrame(patched(frame, 6 + 12, 0xfffffff0u)) << AniError::BadFrame;
    QTest::newRow("image size past the end") << withFrame(patched(frame, 6 + 8, 0xfffffff0u)) << AniError::BadFrame;

    const QImage image = Pattern(16, kRed, kBlue);
    const QByteArray dib = Dib(image, 4);
    auto dibFrame = [&](const QByteArray& data) {
        return withFrame(CursorFile({.data = data, .width = 16, .height = 16}));
    };
    // 20 bytes cannot hold the 40-byte BITMAPINFOHEADER.
    QTest::newRow("DIB header too short") << dibFrame(dib.left(20)) << AniError::BadFrame;
    QTest::newRow("DIB header size past the data") << dibFrame(patched(dib, 0, 100000)) << AniError::BadFrame;
    // Bit count is at offset 14. 16 bits per pixel is not among the accepted depths.
    QTest::newRow("DIB 16 bits per pixel") << dibFrame(dib.left(14) + U16(16) + dib.mid(16)) << AniError::BadFrame;
    QTest::newRow("DIB width 0") << dibFrame(patched(dib, 4, 0)) << AniError::BadFrame;
    // Width is at offset 4. 300 is past the 256-pixel maximum of a directory entry.
    QTest::newRow("DIB width 300") << dibFrame(patched(dib, 4, 300)) << AniError::BadFrame;
    // Read as a signed 32-bit value, 0xffffff00 is -256.
    QTest::newRow("DIB width negative") << dibFrame(patched(dib, 4, 0xffffff00u)) << AniError::BadFrame;
    // Height is at offset 8 and covers both the colour and mask halves, so it must be even. A
    // 16-pixel image stores 32.
    QTest::newRow("DIB height odd") << dibFrame(patched(dib, 8, 31)) << AniError::BadFrame;
    // A negative height would mean top-down rows, which icon DIBs do not use.
    QTest::newRow("DIB height top-down") << dibFrame(patched(dib, 8, static_cast<quint32>(-32))) << AniError::BadFrame;
    QTest::newRow("DIB height 2000") << dibFrame(patched(dib, 8, 2000)) << AniError::BadFrame;
    // Compression is at offset 16; 2 there means RLE.
    QTest::newRow("DIB RLE compression") << dibFrame(patched(dib, 16, 2)) << AniError::BadFrame;
    // Four bits can index at most 16 colours, so a clrUsed of 17 is impossible.
    QTest::newRow("DIB palette larger than 4 bits allow") << dibFrame(patched(dib, 32, 17)) << AniError::BadFrame;
    // A 16-pixel mask row is 2 bytes padded to 4; over 16 rows that is 64 bytes.
    QTest::newRow("DIB without its AND mask") << dibFrame(dib.left(dib.size() - 4 * 16)) << AniError::BadFrame;
    // The zero-alpha 32-bit form depends on its mask, so losing the mask must fail as well.
    const QByteArray legacy32 = Dib(image, 32, true);
    QTest::newRow("zero-alpha 32 bit DIB without its mask")
        << dibFrame(legacy32.left(legacy32.size() - 4 * 16)) << AniError::BadFrame;
    QTest::newRow("DIB cut inside the colours") << dibFrame(dib.left(60)) << AniError::BadFrame;

    const QByteArray png = Png(image);
    auto pngFrame = [&](const QByteArray& data) {
        return withFrame(CursorFile({.data = data, .width = 16, .height = 16}));
    };
    QByteArray hugePng = png;
    // In a PNG, IHDR width and height sit big-endian at offsets 16 and 20, after the 8-byte
    // signature and the chunk's length and type.
    qToBigEndian(quint32{30000}, hugePng.data() + 16);
    qToBigEndian(quint32{30000}, hugePng.data() + 20);
    // 30000 x 30000 is 900,000,000 pixels.
    QTest::newRow("PNG claims 30000 x 30000") << pngFrame(hugePng) << AniError::BadFrame;
    QByteArray corruptPng = png;
    // Overwrites the IDAT data and its CRC with 0x55, stopping before the final 12-byte IEND
    // chunk.
    for (qsizetype i = corruptPng.indexOf("IDAT") + 4; i < corruptPng.size() - 12; ++i) corruptPng[i] = '\x55';
    QTest::newRow("PNG with corrupt data") << pngFrame(corruptPng) << AniError::BadFrame;
    QTest::newRow("PNG signature only") << pngFrame(png.left(8)) << AniError::BadFrame;
    QTest::newRow("PNG cut short") << pngFrame(png.left(png.size() / 2)) << AniError::BadFrame;
}

void TestAniCursor::rejects()
{
    QFETCH(QByteArray, file);
    QFETCH(AniError, error);

    const platform::AniLoadResult result = platform::ParseAnimatedCursor(file, 32);
    QVERIFY(!result);
    QCOMPARE(result.error, error);
    // Every refusal must carry a non-empty explanation.
    QVERIFY(!result.detail.isEmpty());
}

void TestAniCursor::rejectsEveryTruncation()
{
    const QByteArray file = ThreeFrameFile();
    // The uncut file must load; otherwise every refusal in the loop would prove nothing.
    QVERIFY(platform::ParseAnimatedCursor(file, 32));
    for (qsizetype n = 0; n < file.size(); ++n) {
        const platform::AniLoadResult result = platform::ParseAnimatedCursor(CutTo(file, n), 32);
        // A result that is false but still reports None counts as accepted, so each cut must name
        // an error.
        if (result || result.error == AniError::None)
            QFAIL(qPrintable(QStringLiteral("cut to %1 bytes was accepted").arg(n)));
    }
}

void TestAniCursor::limitsTotalPixels_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("storedSize");
    QTest::addColumn<int>("entrySize"); // what the icon directory claims
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("refusal"); // empty: accepted

    constexpr int kMaxFrames = platform::kMaxAniFrames;
    // The budget appears as a number in the expected refusal texts.
    const QString budget = QString::number(platform::kMaxAniTotalPixels);
    auto scaled = [&](int frames, int size) {
        return QStringLiteral("%1 frames of %2 x %2 pixels make %3 pixels, over the limit of %4 pixels")
            .arg(frames)
            .arg(size)
            .arg(qint64{frames} * size * size)
            .arg(budget);
    };
    auto stored = [&](int frames, int storedSize) {
        return QStringLiteral("%1 frames store %2 pixels to decode, over the limit of %3 pixels")
            .arg(frames)
            .arg(qint64{frames} * storedSize * storedSize)
            .arg(budget);
    };
    // 1-pixel frames: only the size after scaling counts.
    QTest::newRow("max frames at 32") << kMaxFrames << 1 << 1 << 32 << QString();
    // 1024 * 45 * 45 = 2,073,600 pixels, within the 2,097,152-pixel budget.
    QTest::newRow("max frames at 45, just within") << kMaxFrames << 1 << 1 << 45 << QString();
    // 1024 * 46 * 46 = 2,166,784 pixels, over the budget.
    QTest::newRow("max frames at 46") << kMaxFrames << 1 << 1 << 46 << scaled(kMaxFrames, 46);
    QTest::newRow("max frames at 256") << kMaxFrames << 1 << 1 << 256 << scaled(kMaxFrames, 256);
    // 512 * 64 * 64 = 2,097,152 pixels, exactly the budget, which is allowed.
    QTest::newRow("512 frames at 64, the whole budget") << 512 << 1 << 1 << 64 << QString();
    QTest::newRow("513 frames at 64") << 513 << 1 << 1 << 64 << scaled(513, 64);
    // 32 * 256 * 256 is the same total, so it is allowed too.
    QTest::newRow("32 frames at 256, the whole budget") << 32 << 1 << 1 << 256 << QString();
    QTest::newRow("33 frames at 256") << 33 << 1 << 1 << 256 << scaled(33, 256);
    // Large stored frames cost their decoding even when the cursor is small.
    QTest::newRow("32 frames stored at 256, shown at 32") << 32 << 256 << 256 << 32 << QString();
    QTest::newRow("33 frames stored at 256, shown at 32") << 33 << 256 << 256 << 32 << stored(33, 256);
    // The entries claim 32 pixels, yet the refusal counts 256 * 256 per frame, so the size is
    // taken from the image itself, not from the directory.
    QTest::newRow("33 frames stored at 256, the entries say 32") << 33 << 256 << 32 << 32 << stored(33, 256);
}

void TestAniCursor::limitsTotalPixels()
{
    QFETCH(int, frames);
    QFETCH(int, storedSize);
    QFETCH(int, entrySize);
    QFETCH(int, size);
    QFETCH(QString, refusal);

    // Frames that would be refused must be refused before any is decoded:
    // theirs do not decode.
    QByteArray png = Png(Filled(storedSize, kRed));
    // Corrupting the pixel data leaves IHDR readable. If any frame were decoded before the budget
    // check, the error would be BadFrame instead of TooLarge.
    if (!refusal.isEmpty())
        for (qsizetype i = png.indexOf("IDAT") + 4; i < png.size() - 12; ++i) png[i] = '\x55';
    // The directory entry claims entrySize, which may differ from the PNG's stored size.
    const QByteArray frame = CursorFile({png, entrySize, entrySize, 32, {}});
    const QByteArray file = AniFile({std::vector<QByteArray>(static_cast<std::size_t>(frames), frame), {}, {}, 10, {}});

    const platform::AniLoadResult result = platform::ParseAnimatedCursor(file, size);
    if (refusal.isEmpty()) {
        QVERIFY2(result, qPrintable(result.detail));
        QCOMPARE(static_cast<int>(result.cursor->frames.size()), frames);
    } else {
        QCOMPARE(result.error, AniError::TooLarge);
        // The refusal text must match exactly, numbers included.
        QCOMPARE(result.detail, refusal);
    }
}

void TestAniCursor::readsFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<AniError>("error");

    // A failed check here skips the whole test function.
    QVERIFY(dir_.isValid());
    auto write = [&](const QString& name, const QByteArray& bytes, qint64 size) {
        QFile file(dir_.filePath(name));
        // resize beyond what was written extends the file without writing data, so a file past the
        // limit costs little disk.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || (size > 0 && !file.resize(size)))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    };
    QTest::newRow("valid") << write("valid.ani", ThreeFrameFile(), 0) << AniError::None;
    QTest::newRow("missing") << dir_.filePath("missing.ani") << AniError::NotFound;
    // The directory exists but is not a regular file, so it is Unreadable, not NotFound.
    QTest::newRow("directory") << dir_.path() << AniError::Unreadable;
    // Sparse: the size is refused before anything is read.
    QTest::newRow("one byte over the limit")
        << write("huge.ani", {}, platform::kMaxAniFileBytes + 1) << AniError::TooLarge;
    QTest::newRow("at the limit, read and parsed")
        << write("limit.ani", {}, platform::kMaxAniFileBytes) << AniError::BadMagic;
}

void TestAniCursor::readsFiles()
{
    QFETCH(QString, path);
    QFETCH(AniError, error);

    const platform::AniLoadResult result = platform::ReadAnimatedCursor(path, 32);
    QCOMPARE(result.error, error);
    // The result is true exactly when the error is None.
    QCOMPARE(bool(result), error == AniError::None);
    if (result)
        QCOMPARE(static_cast<int>(result.cursor->frames.size()), 3);
    else
        QVERIFY(result.detail.contains(path));
}

void TestAniCursor::neverBlocksOnFifoSwappedIn()
{
    // The path flips between a valid file and a FIFO nobody writes to while
    // it is read over and over. A reader that looks at the path and then
    // opens it again sooner or later opens the FIFO and waits for a writer.
    QVERIFY(dir_.isValid());
    // The paths are encoded for the POSIX calls below.
    const QByteArray regular = QFile::encodeName(dir_.filePath("regular.ani"));
    const QByteArray fifo = QFile::encodeName(dir_.filePath("fifo"));
    const QByteArray next = QFile::encodeName(dir_.filePath("next"));
    const QString path = dir_.filePath("flipping.ani");
    const QByteArray pathName = QFile::encodeName(path);
    // Quick to read, so the path flips many times: one frame at its own size.
    const QByteArray quick = AniFile({{SmallCursor()}, {}, {}, 10, {}});
    {
        QFile file(QFile::decodeName(regular));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(quick), quick.size());
    }
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // A hard link makes the path start out as the regular file.
    QCOMPARE(::link(regular.constData(), pathName.constData()), 0);

    constexpr int kReads = 50000;
    std::atomic<int> reads{0};
    std::atomic<bool> stop{false};
    QList<AniError> seen; // the reader's results, read after it ended
    // The reader loops until stop is set and records each distinct error.
    std::unique_ptr<QThread> reader(QThread::create([&] {
        while (!stop.load()) {
            const platform::AniLoadResult result = platform::ReadAnimatedCursor(path, 16);
            // seen is touched only by the reader until wait() returns, so it needs no lock.
            if (!seen.contains(result.error)) seen.append(result.error);
            ++reads;
        }
    }));
    reader->start();
    // Flip until enough reads went by, or until they stop going by: two
    // seconds without one is a blocked reader, however slow the machine.
    int lastReads = -1;
    bool flipped = true;
    QElapsedTimer sinceRead;
    sinceRead.start();
    for (bool toFifo = true; reads.load() < kReads; toFifo = !toFifo) {
        // Each time the read count changes the timer restarts. Two seconds without a change end
        // the loop as a blocked reader.
        if (const int done = reads.load(); done != lastReads) {
            lastReads = done;
            sinceRead.restart();
        } else if (sinceRead.elapsed() > 2000) {
            break;
        }
        // rename replaces the path in one step, so the path always exists and names either the
        // file or the FIFO. That is why NotFound is not among the allowed errors.
        flipped = ::link(toFifo ? fifo.constData() : regular.constData(), next.constData()) == 0 &&
                  ::rename(next.constData(), pathName.constData()) == 0;
        // A failed flip ends the loop; it is checked only after the reader has been freed.
        if (!flipped) break;
    }
    stop = true;
    // A correctness bound: a reader that does not block ends at once.
    const bool ended = reader->wait(QDeadlineTimer(2000));
    // Free a blocked reader so the test can end: a writer lets its open(2)
    // return, closing the writer ends its read(2).
    for (int tries = 0; !reader->wait(QDeadlineTimer(50)) && tries < 200; ++tries) {
        // A non-blocking open of a FIFO for writing succeeds only while a reader holds it open,
        // which lets that reader's open return. Closing the writer then gives its read end of
        // file.
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    // The reader thread cannot be left running when the test ends.
    if (!reader->isFinished()) qFatal("the reader stays blocked on the FIFO");
    QVERIFY(flipped);
    QVERIFY2(ended, qPrintable(QStringLiteral("a read blocked on the FIFO after %1 reads").arg(reads.load())));
    for (const AniError error : seen)
        QVERIFY2(error == AniError::None || error == AniError::Unreadable, platform::AniErrorName(error));
    // At least one read must have hit the FIFO; otherwise the swap was never tested.
    QVERIFY(seen.contains(AniError::Unreadable));
}

void TestAniCursor::describesWhyNotLoaded_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    QVERIFY(dir_.isValid());
    auto write = [&](const QString& name, const QByteArray& bytes, qint64 size = 0) {
        QFile file(dir_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || (size > 0 && !file.resize(size)))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    };
    const QString fifo = dir_.filePath("describe.fifo");
    // A blocking open of this FIFO for reading would wait for a writer, so this row also shows its
    // type is found without blocking.
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0) qFatal("cannot make %s", qPrintable(fifo));
    AniHeader manyFrames;
    // 2000 frames are declared but only one is given. The result is the frame limit, not a count
    // mismatch, so the limit is checked first.
    manyFrames.frames = 2000;
    // 33 PNGs of 256 x 256 store 2,162,688 pixels, over the 2,097,152-pixel budget.
    const QByteArray bigFrame = CursorFile(PngImage(Filled(256, kRed)));
    // A 14-byte GIF header. Only its first four bytes appear in the message.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);

    const QString valid = write("describe-valid.ani", ThreeFrameFile());
    QTest::newRow("loaded") << valid << "no error";
    QTest::newRow("missing") << dir_.filePath("describe-missing.ani") << "no such file";
    // A path that runs through a regular file is reported as missing.
    QTest::newRow("a file where a directory should be") << valid + "/x.ani"
                                                        << "no such file";
    QTest::newRow("directory") << dir_.path() << "cannot be read: not a regular file but a directory";
    QTest::newRow("FIFO") << fifo << "cannot be read: not a regular file but a FIFO";
    QTest::newRow("not a cursor") << write("describe.gif", gif)
                                  << "not an animated cursor: starts with 'GIF8', not 'RIFF'";
    QTest::newRow("over the byte limit") << write("describe-huge.ani", {}, platform::kMaxAniFileBytes + 1)
                                         << "too large: 4194305 bytes, over the limit of 4194304 bytes";
    QTest::newRow("over the frame limit")
        << write("describe-frames.ani", WithAnih(manyFrames, FramList({SmallCursor()})))
        << "too large: 2000 frames, over the limit of 1024 frames";
    QTest::newRow("over the pixel budget")
        << write("describe-pixels.ani", AniFile({std::vector<QByteArray>(33, bigFrame), {}, {}, 10, {}}))
        << "too large: 33 frames store 2162688 pixels to decode, over the limit of 2097152 pixels";
    QTest::newRow("cut short")
        << write("describe-cut.ani", ThreeFrameFile().left(40))
        << QStringLiteral("cut short: RIFF size %1 does not fit 40 bytes").arg(ThreeFrameFile().size() - 8);
    QTest::newRow("no frames") << write("describe-noframes.ani", Riff("ACON", Anih({})))
                               << "not a valid animated cursor: no 'fram' list";
    // "hello" is 5 bytes, fewer than the 6-byte icon directory header.
    QTest::newRow("broken frame") << write("describe-frame.ani", AniFile({{"hello"}, {}, {}, 10, {}}))
                                  << "a frame cannot be decoded: frame 0: 5 bytes hold no icon directory";
    QTest::newRow("control characters in the name stay out")
        << write("describe\nname\x1b.ani", gif) << "not an animated cursor: starts with 'GIF8', not 'RIFF'";
}

void TestAniCursor::describesWhyNotLoaded()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);

    const platform::AniLoadResult result = platform::ReadAnimatedCursor(path, 32);
    QCOMPARE(QString::fromStdString(platform::DescribeAniError(result)), reason);
}

void TestAniCursor::defaultCursorSize_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("size");

    // A null value means the variable is unset, which gives the default of 32.
    QTest::newRow("unset") << QByteArray() << 32;
    QTest::newRow("48") << QByteArray("48") << 48;
    // The accepted range runs from 8 to 256; anything outside it, or not a number, gives 32.
    QTest::newRow("smallest accepted") << QByteArray("8") << 8;
    QTest::newRow("largest accepted") << QByteArray("256") << 256;
    QTest::newRow("too small") << QByteArray("7") << 32;
    QTest::newRow("too large") << QByteArray("257") << 32;
    QTest::newRow("zero") << QByteArray("0") << 32;
    QTest::newRow("negative") << QByteArray("-24") << 32;
    QTest::newRow("not a number") << QByteArray("big") << 32;
    // A leading zero does not switch to octal: "040" is read as 40, not 32.
    QTest::newRow("octal-looking is decimal") << QByteArray("040") << 40;
}

void TestAniCursor::defaultCursorSize()
{
    QFETCH(QByteArray, value);
    QFETCH(int, size);

    // isNull tells an unset variable apart from an empty one.
    if (value.isNull())
        qunsetenv("XCURSOR_SIZE");
    else
        qputenv("XCURSOR_SIZE", value);
    QCOMPARE(platform::DefaultCursorSize(), size);
}

// Removes the variable after each test, so later tests see it unset.
void TestAniCursor::cleanup() { qunsetenv("XCURSOR_SIZE"); }

// Runs under a QCoreApplication: the tests use QImage but show no windows.
QTEST_GUILESS_MAIN(TestAniCursor)
#include "test_ani_cursor.moc"
