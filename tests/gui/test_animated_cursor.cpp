// SPDX-License-Identifier: MIT
#include "platform/qt/cursor_file.h"
#include "platform/qt/cursor_player.h"
#include "support/ani_fixtures.h"

#include <QSignalSpy>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

using platform::AnimatedCursorData;
using platform::qt::AnimatedCursor;

namespace {

// Frames told apart by their hotspot, which the targets' QCursor carries.
QPoint HotspotOf(int frame) { return QPoint(2 + 3 * frame, 1 + 5 * frame); }

// Builds three frames of different colours, each with its own hotspot, played in the given
// sequence with one step length for all steps. For example, Cursor({0, 2}, 10) alternates frames 0
// and 2 with 10 ms steps.
AnimatedCursorData Cursor(const std::vector<int>& sequence, int millis)
{
    const QRgb colors[] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu};
    AnimatedCursorData data;
    for (int frame = 0; frame < 3; ++frame)
        data.frames.push_back({ani_fixtures::Pattern(32, colors[frame], 0xff000000u), HotspotOf(frame)});
    data.sequence = sequence;
    data.stepMillis.assign(sequence.size(), millis);
    return data;
}

// Counts the CursorChange events of the object it filters and lets every event through.
class CursorChangeCounter : public QObject {
public:
    int changes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::CursorChange) ++changes;
        return false;
    }
};

} // namespace

class TestAnimatedCursor : public QObject {
    Q_OBJECT

private slots:
    void followsTheSequence();
    void staysStill_data();
    void staysStill();
    void animatesWindows();
    void outlivesTargetsAndLeavesThemTheLastFrame();
    void restsWithoutTargets();
    void waitsOutStepsLongerThanATimer_data();
    void waitsOutStepsLongerThanATimer();
};

void TestAnimatedCursor::followsTheSequence()
{
    QWidget widget;
    widget.resize(200, 150);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    CursorChangeCounter counter;
    widget.installEventFilter(&counter);

    const AnimatedCursorData data = Cursor({0, 0, 1, 2, 1}, 15);
    AnimatedCursor player(data);
    QVERIFY(!player.IsAnimating()); // no target yet
    QList<QPoint> shown;
    // The hotspot is read in the slot, at the moment of each change, so the order of frames is
    // recorded exactly.
    connect(&player, &AnimatedCursor::FrameChanged, &widget, [&](int) { shown.append(widget.cursor().hotSpot()); });
    player.Apply(&widget);
    // Qt may raise more than one CursorChange per setCursor; count in units of one call.
    const int changesPerSet = counter.changes;
    QVERIFY(changesPerSet > 0);
    QVERIFY(player.IsAnimating());
    // Apply shows the first step's frame at once, before any timer step.
    QCOMPARE(widget.cursor().hotSpot(), HotspotOf(0));
    QCOMPARE(widget.cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32), data.frames[0].image);

    QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 8, 10000);
    // The repeated step of frame 0 sets nothing, so one cycle shows 1, 2, 1, 0.
    const QList<QPoint> expected = {HotspotOf(1), HotspotOf(2), HotspotOf(1), HotspotOf(0),
                                    HotspotOf(1), HotspotOf(2), HotspotOf(1), HotspotOf(0)};
    QCOMPARE(shown.mid(0, 8), expected);
    // One set from Apply plus one per recorded change. For example, 2 events per set and 8 changes
    // must give 2 × 9 = 18, which proves no change set the cursor twice.
    QCOMPARE(counter.changes, changesPerSet * (1 + static_cast<int>(shown.size())));
}

// Both rows show a single frame only, so there is nothing to animate.
void TestAnimatedCursor::staysStill_data()
{
    QTest::addColumn<QList<int>>("sequence");
    QTest::newRow("one step") << QList<int>{1};
    QTest::newRow("every step on one frame") << QList<int>{1, 1, 1};
}

void TestAnimatedCursor::staysStill()
{
    QFETCH(QList<int>, sequence);

    QWidget widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    AnimatedCursor player(Cursor(std::vector<int>(sequence.begin(), sequence.end()), 5));
    QSignalSpy changes(&player, &AnimatedCursor::FrameChanged);
    player.Apply(&widget);
    // The only frame is shown at once, and 60 ms (twelve 5 ms steps) must pass with no
    // FrameChanged.
    QCOMPARE(widget.cursor().hotSpot(), HotspotOf(1));
    QVERIFY(!player.IsAnimating());
    QTest::qWait(60);
    QCOMPARE(changes.count(), 0);
}

void TestAnimatedCursor::animatesWindows()
{
    QWindow window;
    window.resize(120, 90);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    AnimatedCursor player(Cursor({0, 2}, 10));
    // What the window shows at each change (polling would alias with the
    // 10 ms steps).
    std::vector<QPoint> shown;
    // Connected without a receiver object, so the lambda lives as long as the player.
    QObject::connect(&player, &AnimatedCursor::FrameChanged, [&] { shown.push_back(window.cursor().hotSpot()); });
    player.Apply(&window);
    QCOMPARE(window.cursor().hotSpot(), HotspotOf(0));
    QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 2, 5000);
    QCOMPARE(shown[0], HotspotOf(2));
    QCOMPARE(shown[1], HotspotOf(0));
}

void TestAnimatedCursor::outlivesTargetsAndLeavesThemTheLastFrame()
{
    QWidget stays;
    stays.show();
    auto goes = std::make_unique<QWidget>();
    goes->show();
    QVERIFY(QTest::qWaitForWindowExposed(&stays));

    auto player = std::make_unique<AnimatedCursor>(Cursor({0, 1, 2}, 5));
    QSignalSpy changes(player.get(), &AnimatedCursor::FrameChanged);
    player->Apply(&stays);
    player->Apply(goes.get());
    QTRY_VERIFY_WITH_TIMEOUT(changes.count() >= 2, 5000);
    // Destroying one target mid-animation must not stop the player; three more changes show that
    // it runs on.
    goes.reset();
    const int before = static_cast<int>(changes.count());
    QTRY_VERIFY_WITH_TIMEOUT(changes.count() >= before + 3, 5000);

    const QPoint last = stays.cursor().hotSpot();
    QCOMPARE(last, HotspotOf(player->CurrentFrame()));
    // Deleting the player leaves the surviving widget on its last frame instead of resetting it;
    // 40 ms covers eight 5 ms steps.
    player.reset();
    QTest::qWait(40);
    QCOMPARE(stays.cursor().hotSpot(), last);
}

void TestAnimatedCursor::restsWithoutTargets()
{
    AnimatedCursor player(Cursor({0, 1}, 5));
    {
        QWidget gone;
        // The widget is never shown; its destruction at the end of the scope leaves the player
        // with no target.
        player.Apply(&gone);
        QVERIFY(player.IsAnimating());
    }
    // With no target left the player stops on its own, and a new Apply restarts it and shows the
    // current frame at once.
    QTRY_VERIFY_WITH_TIMEOUT(!player.IsAnimating(), 5000);
    QWidget next;
    player.Apply(&next);
    QVERIFY(player.IsAnimating());
    QCOMPARE(next.cursor().hotSpot(), HotspotOf(player.CurrentFrame()));
}

void TestAnimatedCursor::waitsOutStepsLongerThanATimer_data()
{
    QTest::addColumn<bool>("secondFirst");
    QTest::addColumn<int>("changes"); // before the long wait
    QTest::newRow("from the start") << false << 0;
    QTest::newRow("after a change") << true << 1;
}

// Two steps of one frame that add up past INT_MAX ms: the timer waits as
// long as it can instead of failing to start.
void TestAnimatedCursor::waitsOutStepsLongerThanATimer()
{
    QFETCH(bool, secondFirst);
    QFETCH(int, changes);
    using namespace ani_fixtures;
    const platform::AniLoadResult file = platform::ParseAnimatedCursor(
        LongStepsFile(CursorFile(DibImage(Pattern(32, 0xffff0000u, 0xff000000u), 32, HotspotOf(0))),
                      CursorFile(DibImage(Pattern(32, 0xff00ff00u, 0xff000000u), 32, HotspotOf(1))), secondFirst),
        32);
    QVERIFY2(file, qPrintable(file.detail));
    // Any Qt warning mentioning a timer fails the test, which catches a timer that refuses an
    // interval this long.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("[Tt]imer")));

    QWidget widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    AnimatedCursor player(*file.cursor);
    QSignalSpy changed(&player, &AnimatedCursor::FrameChanged);
    player.Apply(&widget);
    QVERIFY(player.IsAnimating());
    // In the "after a change" row the single change is awaited first; in both rows 150 ms must
    // then pass with no further change.
    if (changes > 0) QTRY_COMPARE_WITH_TIMEOUT(changed.count(), changes, 5000);
    QTest::qWait(150);
    QCOMPARE(changed.count(), changes);
    QVERIFY(player.IsAnimating());
    // In both rows the frame held past INT_MAX ms is frame 0, so it is current and on the widget
    // after the wait.
    QCOMPARE(player.CurrentFrame(), 0);
    QCOMPARE(widget.cursor().hotSpot(), HotspotOf(0));
}

QTEST_MAIN(TestAnimatedCursor)
#include "test_animated_cursor.moc"
