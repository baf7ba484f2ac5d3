// SPDX-License-Identifier: MIT
#include <QtTest>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <string>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "app/texts.h"
#include "platform/application.h"
#include "platform/cp950.h"
#include "platform/fpu_control.h"

using namespace platform;

namespace {

// The expected UTF-8 form of kHelpTextBig5, byte for byte: seven instruction lines separated by
// blank lines, with no trailing newline. decodeCaptions and decodeLongText both compare against
// it.
const char* const kHelpTextUtf8 = "XYZ軸旋轉：按下X,Y,Z 鍵\n"
                                  "\n"
                                  "隱藏衛星：按下H 鍵\n"
                                  "\n"
                                  "暫停：按下空白鍵\n"
                                  "\n"
                                  "反向旋轉：按下R 鍵\n"
                                  "\n"
                                  "鏡頭Zoom：按下I,O 鍵\n"
                                  "\n"
                                  "物件縮放：按下A,S 鍵\n"
                                  "\n"
                                  "升降速度：按下N,M 鍵";

// Builds the array with an explicit length, so embedded NUL bytes survive the copy and the text
// needs no terminator.
QByteArray Bytes(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// Runs the bytes through DecodeCp950 and hands back the UTF-8 result as a QByteArray. The exact
// length is kept in both directions, so the "embedded NUL kept" row compares three bytes with
// three bytes.
QByteArray Decoded(const QByteArray& bytes)
{
    const std::string utf8 = DecodeCp950(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return Bytes(utf8);
}

// On x86-64 the word read back from the x87 unit has this bit set whatever was written, so
// controlWordReadBack ORs it into the expected value.
constexpr unsigned kReservedBit6 = 0x40;

} // namespace

class TestPlatformPure : public QObject {
    Q_OBJECT

private slots:
    void decodeCaptions_data()
    {
        QTest::addColumn<QByteArray>("big5");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("display menu") << Bytes(kShowMenuCaptionBig5) << QByteArray("顯示");
        QTest::newRow("full screen item") << Bytes(kFullScreenCaptionBig5) << QByteArray("全螢幕");
        // The two rows named "keeps &H" and "keeps &C" expect the ampersand accelerator marker to
        // come through the decoder unchanged.
        QTest::newRow("help menu keeps &H") << Bytes(kHelpMenuCaptionBig5) << QByteArray("說明&H");
        QTest::newRow("how-to item keeps &C") << Bytes(kHowToOperateCaptionBig5) << QByteArray("操作方式&C");
        QTest::newRow("help text") << Bytes(kHelpTextBig5) << QByteArray(kHelpTextUtf8);
    }
    void decodeCaptions()
    {
        QFETCH(QByteArray, big5);
        QFETCH(QByteArray, utf8);
        QCOMPARE(Decoded(big5), utf8);
    }

    void helpTextLayout()
    {
        // The CP950 text is 147 bytes. Splitting its decoded form on LF gives 13 pieces: seven
        // text lines at even indices, alternating with six empty pieces.
        QCOMPARE(kHelpTextBig5.size(), size_t{147});
        const QList<QByteArray> lines = Decoded(Bytes(kHelpTextBig5)).split('\n');
        QCOMPARE(lines.size(), 13);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].isEmpty(), i % 2 == 1);
        }
        // A non-empty last piece means the text does not end with a newline.
        QVERIFY(!lines.last().isEmpty());
        // Line breaks are bare LF, never CR LF.
        QVERIFY(!Bytes(kHelpTextBig5).contains('\r'));
    }

    // Longer than any internal buffer, so the output has to be gathered in
    // several rounds.
    void decodeLongText()
    {
        QByteArray big5;
        QByteArray utf8;
        // Fifty copies make 7350 input bytes.
        for (int i = 0; i < 50; ++i) {
            big5 += Bytes(kHelpTextBig5);
            utf8 += kHelpTextUtf8;
        }
        QCOMPARE(Decoded(big5), utf8);
    }

    void decodeBadInput_data()
    {
        QTest::addColumn<QByteArray>("big5");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // A lead byte with no valid trail byte becomes one three-byte substitute sequence. This
        // holds whether the lead byte is cut off at the end or followed by a space. The byte after
        // it is still decoded as itself.
        QTest::newRow("lead byte cut off at the end") << QByteArray("ab\xA4") << QByteArray("ab\xEF\xBF\xBD");
        QTest::newRow("lead byte before a space") << QByteArray("a\xA4 b") << QByteArray("a\xEF\xBF\xBD b");
        // Each lone 0xFF is replaced on its own, so two bad bytes give two substitute sequences.
        QTest::newRow("invalid bytes in the middle") << QByteArray("a\xFF\xFF"
                                                                   "b")
                                                     << QByteArray("a\xEF\xBF\xBD\xEF\xBF\xBD"
                                                                   "b");
        QTest::newRow("embedded NUL kept") << QByteArray("a\0b", 3) << QByteArray("a\0b", 3);
        // Decoding picks up again after bad input, so the caption that follows still decodes
        // correctly.
        QTest::newRow("valid text after an invalid byte")
            << (QByteArray("\xFF") + Bytes(kShowMenuCaptionBig5)) << QByteArray("\xEF\xBF\xBD顯示");
    }
    void decodeBadInput()
    {
        QFETCH(QByteArray, big5);
        QFETCH(QByteArray, utf8);
        QCOMPARE(Decoded(big5), utf8);
    }

    void decodeManyInvalidBytes()
    {
        // Each of 20000 bad bytes must yield exactly one three-byte substitute: 60000 bytes in
        // all, with 20000 substitutes. A long run of errors is thus neither merged nor dropped.
        const QByteArray garbage(20000, '\xFF');
        const QByteArray decoded = Decoded(garbage);
        QCOMPARE(decoded.size(), qsizetype{3 * 20000});
        QCOMPARE(decoded.count("\xEF\xBF\xBD"), qsizetype{20000});
    }

    void applicationTitle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        // The rows show the rule: take the part after the last slash and cut it at its first dot.
        // Its first character is kept as it is and the rest is lower-cased. A name left empty by
        // this gives an empty title.
        QTest::newRow("lower-case name") << "/usr/bin/cubedemo4"
                                         << "cubedemo4";
        QTest::newRow("cut at the first dot") << "/x/OpenGL.Cube.exe"
                                              << "Opengl";
        QTest::newRow("first letter keeps its case") << "CUBEDEMO4"
                                                     << "Cubedemo4";
        QTest::newRow("lower first letter stays") << "/opt/dEMO"
                                                  << "demo";
        QTest::newRow("dot in a folder name") << "/a.b/Demo"
                                              << "Demo";
        QTest::newRow("spaces kept") << "/tmp/Cube Demo 4.exe"
                                     << "Cube demo 4";
        // toStdString yields UTF-8, so the Ä arrives as two bytes above 0x7F. Those bytes pass
        // through untouched, while the ASCII letters after them are lowered.
        QTest::newRow("non-ASCII bytes kept") << "/opt/ÄBC"
                                              << "Äbc";
        QTest::newRow("name starting with a dot") << "/home/u/.Hidden"
                                                  << "";
        QTest::newRow("folder only") << "/usr/bin/"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void applicationTitle()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(QString::fromStdString(ApplicationTitle(path.toStdString())), title);
    }

    // Runs after every test function, so a test that changed the control word and then failed does
    // not leave the next test with traps unmasked.
    void cleanup() { SetFpuControlWord(kStartupControlWord); }

    void controlWordReadBack_data()
    {
        QTest::addColumn<unsigned>("controlWord");
        QTest::addColumn<unsigned>("mxcsrRounding"); // MXCSR bits 13-14
        QTest::newRow("start-up word") << unsigned{kStartupControlWord} << 0u;
        // In the x87 control word, bits 0 to 5 are exception masks, bits 8 and 9 precision
        // control, and bits 10 and 11 rounding control. The rounding rows differ only in bits 10
        // and 11, whose value 1, 2 or 3 must reappear in MXCSR bits 13 and 14.
        QTest::newRow("x87 default") << 0x037Fu << 0u;
        QTest::newRow("53-bit precision") << 0x027Fu << 0u;
        QTest::newRow("round down") << 0x077Fu << 1u;
        QTest::newRow("round up") << 0x0B7Fu << 2u;
        QTest::newRow("round toward zero") << 0x0F7Fu << 3u;
    }
    void controlWordReadBack()
    {
        QFETCH(unsigned, controlWord);
        QFETCH(unsigned, mxcsrRounding);
        SetFpuControlWord(static_cast<unsigned short>(controlWord));
        const unsigned readBack = GetFpuControlWord();
#if defined(__x86_64__)
        // MXCSR is read before the start-up word is restored, so it still shows what
        // SetFpuControlWord gave the SSE unit.
        const unsigned mxcsr = _mm_getcsr();
        SetFpuControlWord(kStartupControlWord);
        QCOMPARE(readBack, controlWord | kReservedBit6);
        // Bits 7 to 12 of MXCSR are the six SSE exception masks, and each row expects all six to
        // be set.
        QCOMPARE((mxcsr >> 7) & 0x3Fu, 0x3Fu);
        QCOMPARE((mxcsr >> 13) & 0x3u, mxcsrRounding);
#else
        SetFpuControlWord(kStartupControlWord);
        Q_UNUSED(mxcsrRounding);
        QCOMPARE(readBack, controlWord);
#endif
    }

#if defined(__x86_64__)
    void unmaskedExceptionsReachMxcsr()
    {
        // 0x1332 leaves invalid operation, division by zero and overflow
        // unmasked; read MXCSR before any arithmetic can trap.
        SetFpuControlWord(0x1332);
        const unsigned mxcsr = _mm_getcsr();
        SetFpuControlWord(kStartupControlWord);
        // 0x32 is the low six bits of 0x1332 carried across. The three unmasked exceptions show up
        // as cleared mask bits in MXCSR as well.
        QCOMPARE((mxcsr >> 7) & 0x3Fu, 0x32u);
    }
#endif

    // Starting from a word that traps, the start-up word must mask both the
    // x87 unit (long double) and the SSE unit (float, double); a trap here
    // ends the test run with SIGFPE.
    void maskedArithmeticDoesNotTrap()
    {
        SetFpuControlWord(0x1332);
        SetFpuControlWord(kStartupControlWord);
        // Clearing the flags first means fetestexcept below sees only what this test's own
        // arithmetic raised.
        std::feclearexcept(FE_ALL_EXCEPT);

        // volatile stops the compiler from folding these expressions at compile time, so the
        // divisions really run under the control word just set.
        volatile float zero = 0.0f;
        volatile float largest = FLT_MAX;
        const float quotient = 1.0f / zero;
        const float invalid = zero / zero;
        const float overflow = largest * 2.0f;
        volatile long double zeroLong = 0.0L;
        const long double quotientLong = 1.0L / zeroLong;

        QVERIFY(std::isinf(quotient));
        QVERIFY(std::isnan(invalid));
        QVERIFY(std::isinf(overflow));
        QVERIFY(std::isinf(quotientLong));
        // Masking stops the trap but not the flag, so a division by zero still leaves FE_DIVBYZERO
        // raised.
        QVERIFY(std::fetestexcept(FE_DIVBYZERO));
    }
};

QTEST_GUILESS_MAIN(TestPlatformPure)
#include "test_platform_pure.moc"
