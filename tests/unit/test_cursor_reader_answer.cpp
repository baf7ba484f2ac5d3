// SPDX-License-Identifier: MIT
// The cursor reader's answer as the program takes it in from the pipe:
// whole in any pieces, or refused when no reader of ours could have given
// it, before anything is allocated for it.

#include <QtTest>

#include <QTemporaryFile>

#include <algorithm>
#include <vector>

#include "platform/cursor_file_read.h"

using platform::AniError;
using platform::AniFileAnswer;
using platform::AniFileBytes;

// Lets AniFileAnswer::State be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(AniFileAnswer::State)

namespace {

// What WriteAniFileAnswer puts on the pipe for read.
QByteArray Written(const AniFileBytes& read)
{
    QTemporaryFile file;
    // Empty on any failure to open or write, which the isEmpty check in the test turns into a
    // failure rather than a misleading row.
    if (!file.open() || !platform::WriteAniFileAnswer(file.handle(), read)) return {};
    // Back to the start, since writing left the position at the end.
    file.seek(0);
    return file.readAll();
}

// Byte i holds i × 7 cut to a char, so the expected content can be rebuilt from the size alone
// when checking what was taken.
AniFileBytes File(std::size_t size)
{
    AniFileBytes read;
    read.bytes.resize(size);
    for (std::size_t i = 0; i < size; ++i) read.bytes[i] = static_cast<char>(i * 7);
    return read;
}

// Feeds answer pieces of at most piece bytes, as reads from a pipe give them.
AniFileAnswer::State Feed(AniFileAnswer& answer, const QByteArray& bytes, qsizetype piece)
{
    // Each round copies min(piece, bytes left, space the answer offers) straight into Space() and
    // reports it with Took; e.g. piece 64 with only 10 bytes of space copies 10. The loop ends
    // when the input runs out or the answer wants no more.
    for (qsizetype at = 0; at < bytes.size() && answer.SpaceLeft() > 0;) {
        const qsizetype n = std::min({piece, bytes.size() - at, static_cast<qsizetype>(answer.SpaceLeft())});
        std::copy_n(bytes.constData() + at, n, answer.Space());
        answer.Took(static_cast<std::size_t>(n));
        at += n;
    }
    return answer.state();
}

} // namespace

class TestCursorReaderAnswer : public QObject {
    Q_OBJECT

private slots:
    void takesWhatTheReaderSays_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qsizetype>("piece");
        QTest::addColumn<AniFileAnswer::State>("state");
        QTest::addColumn<int>("error");
        QTest::addColumn<qsizetype>("bytes");
        using State = AniFileAnswer::State;
        AniFileBytes missing;
        missing.error = AniError::NotFound;
        AniFileBytes unreadable;
        unreadable.error = AniError::Unreadable;
        unreadable.systemError = EIO;
        AniFileBytes errorWithBytes = File(10);
        errorWithBytes.error = AniError::Unreadable;
        const QByteArray file = Written(File(70000));

        QTest::newRow("a file, in one piece") << file << qsizetype(1 << 20) << State::Complete << 0 << qsizetype(70000);
        QTest::newRow("a file, a byte at a time")
            << Written(File(300)) << qsizetype(1) << State::Complete << 0 << qsizetype(300);
        QTest::newRow("an empty file") << Written(File(0)) << qsizetype(7) << State::Complete << 0 << qsizetype(0);
        QTest::newRow("no file") << Written(missing) << qsizetype(5) << State::Complete << int(AniError::NotFound)
                                 << qsizetype(0);
        QTest::newRow("a read error") << Written(unreadable) << qsizetype(64) << State::Complete
                                      << int(AniError::Unreadable) << qsizetype(0);
        // One byte short of a whole answer: the answer still wants more, so it stays Partial.
        QTest::newRow("cut short") << file.first(file.size() - 1) << qsizetype(4096) << State::Partial << 0
                                   << qsizetype(0);
        // Only the first 64 bytes are fed, so the oversize answer must be refused from what comes
        // before its body.
        QTest::newRow("over the size limit") << Written(File(platform::kMaxAniFileBytes + 1)).first(64) << qsizetype(64)
                                             << State::Malformed << 0 << qsizetype(0);
        // An error together with file bytes is refused as not a reader's answer.
        QTest::newRow("an error with bytes")
            << Written(errorWithBytes) << qsizetype(64) << State::Malformed << 0 << qsizetype(0);
        QTest::newRow("not a reader's") << QByteArray(64, 'x') << qsizetype(64) << State::Malformed << 0
                                        << qsizetype(0);
    }

    void takesWhatTheReaderSays()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qsizetype, piece);
        QFETCH(AniFileAnswer::State, state);
        QFETCH(int, error);
        QFETCH(qsizetype, bytes);
        // A row with no bytes would leave Feed nothing to do and test nothing.
        QVERIFY(!answer.isEmpty());

        AniFileAnswer taken;
        QCOMPARE(Feed(taken, answer, piece), state);
        if (state != AniFileAnswer::State::Complete) {
            // A Malformed answer offers no more space, while a Partial one still does.
            QCOMPARE(taken.SpaceLeft() == 0, state == AniFileAnswer::State::Malformed);
            return;
        }
        const AniFileBytes read = taken.Take();
        QCOMPARE(int(read.error), error);
        QCOMPARE(qsizetype(read.bytes.size()), bytes);
        // The system error is only set for the unreadable row, so it is checked only then.
        if (error == int(AniError::Unreadable)) QCOMPARE(read.systemError, EIO);
        const std::vector<char> expected = File(static_cast<std::size_t>(bytes)).bytes;
        QVERIFY(read.bytes == expected);
    }
};

QTEST_APPLESS_MAIN(TestCursorReaderAnswer)
#include "test_cursor_reader_answer.moc"
