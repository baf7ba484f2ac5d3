// SPDX-License-Identifier: MIT
// The filter in front of the toolkit's messages: a lost Wayland connection
// is told once, however many threads find it lost at once.

#include <QtTest>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/qt/toolkit_messages.h"

namespace {

// Guards recorded, because the four test threads call Record at the same time.
std::mutex recordedLock;
QStringList recorded;

// Collects only each message's text, in arrival order. It replaces the test framework's handler
// while the threads run.
void Record(QtMsgType, const QMessageLogContext&, const QString& text)
{
    const std::lock_guard lock(recordedLock);
    recorded << text;
}

} // namespace

class TestToolkitMessages : public QObject {
    Q_OBJECT

private slots:
    void connectionLossToldOnce()
    {
        const QtMessageHandler testLog = qInstallMessageHandler(Record);
        // Called after Record is installed, so the messages the filter lets through are expected
        // to land in recorded.
        platform::qt::TellConnectionLossOnce();
        const char* broke = "The Wayland connection broke. Did the Wayland compositor die?";
        std::vector<std::thread> threads;
        // Four threads each send both forms of the loss message and one numbered line. That makes
        // eight loss lines, of which exactly one may survive, while all four "other" lines must
        // pass.
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([broke, i] {
                qWarning("%s", broke);
                qWarning("The Wayland connection experienced a fatal error: Broken pipe");
                qWarning("other %d", i);
            });
        for (std::thread& thread : threads) thread.join();
        // Puts the framework's handler back before any QCOMPARE, so that comparison failures are
        // reported as usual.
        qInstallMessageHandler(testLog);
        recorded.sort();
        // filter() matches substrings, so both loss forms count toward this single allowed line.
        QCOMPARE(recorded.filter("The Wayland connection").size(), 1);
        QCOMPARE(recorded.filter(QRegularExpression("^other \\d$")).size(), 4);
    }
};

QTEST_APPLESS_MAIN(TestToolkitMessages)
#include "test_toolkit_messages.moc"
