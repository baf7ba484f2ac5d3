// SPDX-License-Identifier: MIT
// The form under one window manager at one scale (DESKTOP_WM, DESKTOP_SCALE),
// on a display of its own: where its frame goes, the sizes it is told, the
// focus and full screen.

#include <QtTest>

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include "app/frmOpgl.h"
#include "gui_support.h"
#include "platform/platform.h"
#include "platform/qt/testing.h"
#include "render/projection.h"

using gui_support::BoxAnswerer;
using gui_support::RunTool;

namespace {

// Generous: the tests run beside each other, and under the sanitizers.
constexpr int kSettleMs = 20000;

int Scale()
{
    return qEnvironmentVariableIntValue("DESKTOP_SCALE") > 0 ? qEnvironmentVariableIntValue("DESKTOP_SCALE") : 1;
}

QRect Scaled(const QRect& r)
{
    const int s = Scale();
    return {r.x() * s, r.y() * s, r.width() * s, r.height() * s};
}

QString WindowIdOf(QWidget* widget) { return QString::number(widget->winId()); }

// The window's rectangle grown by the frame the window manager says it put
// around it, in the screen's pixels, as xwininfo and xprop tell it.
QRect OuterOnScreen(QWidget* widget)
{
    const QString info = RunTool("xwininfo", {"-id", WindowIdOf(widget)});
    const auto value = [&](const QString& label) {
        const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    QRect r(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"));
    const QString extents = RunTool("xprop", {"-id", WindowIdOf(widget), "_NET_FRAME_EXTENTS"});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (m.hasMatch())
        r = r.marginsAdded(
            QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt()));
    return r;
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A form waiting for a frame nobody will tell shows as a timeout.
        platform::testing::SetFrameDeadline(120000);
    }

    void placedSizedFocusedAndFullScreen()
    {
        const QRect wanted = Scaled(QRect(238, 179, 546, 427));
        BoxAnswerer answerer;
        answerer.Queue({QStringLiteral("OK"), 0, {}}); // the cursor box
        TfrmOPGLRC::CursorFile = "/nonexistent/none.ani";
        std::vector<QSize> sizes;
        TfrmOPGLRC* started = nullptr;
        auto form = std::make_unique<TfrmOPGLRC>();
        started = form.get();
        gui_support::TraceFormEvents(*form, [&](std::string_view e) {
            if (started && e == "FormResize") sizes.emplace_back(started->OuterWidth(), started->OuterHeight());
        });
        QWidget* widget = platform::testing::WidgetOf(*form);
        form->Show();
        QVERIFY2(QTest::qWaitFor([&] { return ViewWidth != 0 && answerer.AllAnswered(); }, kSettleMs),
                 "no size notification");

        QVERIFY2(QTest::qWaitFor([&] { return OuterOnScreen(widget) == wanted; }, kSettleMs),
                 qPrintable(QStringLiteral("outer %1,%2 %3x%4")
                                .arg(OuterOnScreen(widget).x())
                                .arg(OuterOnScreen(widget).y())
                                .arg(OuterOnScreen(widget).width())
                                .arg(OuterOnScreen(widget).height())));
        QVERIFY(
            QTest::qWaitFor([&] { return ViewWidth == wanted.width() && ViewHeight == wanted.height(); }, kSettleMs));
        QVERIFY(!sizes.empty());
        QCOMPARE(sizes.back(), wanted.size());

        // The input focus given straight to the form makes it the active window.
        RunTool("xdotool", {"windowfocus", "--sync", WindowIdOf(widget)});
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == widget; }, kSettleMs));

        // Full screen covers the screen, and Esc brings the frame back where it was.
        form->N1->Click();
        QVERIFY(FullScreenMode);
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size() * Scale();
        QCOMPARE(QSize(ViewWidth, ViewHeight), screen);
        QWindow* surface = platform::testing::SurfaceOf(*form->FDC);
        QVERIFY(
            QTest::qWaitFor([&] { return surface->isExposed() && QApplication::activeWindow() == widget; }, kSettleMs));
        RunTool("xdotool", {"key", "Escape"});
        QVERIFY(QTest::qWaitFor([&] { return !FullScreenMode; }, kSettleMs));
        QVERIFY(QTest::qWaitFor([&] { return OuterOnScreen(widget) == wanted; }, kSettleMs));
        QVERIFY(
            QTest::qWaitFor([&] { return ViewWidth == wanted.width() && ViewHeight == wanted.height(); }, kSettleMs));

        // A typed key reaches the form; the window manager's close asks first.
        RunTool("xdotool", {"key", "x"});
        QVERIFY(QTest::qWaitFor([&] { return form->StatusBar1->PanelText(0) != "RX"; }, kSettleMs));
        answerer.Queue({QStringLiteral("&No"), 0, {}});
        RunTool("wmctrl", {"-c", "OpenGL Cube Demo 4"});
        if (qEnvironmentVariable("DESKTOP_WM") != "none") {
            QVERIFY(QTest::qWaitFor([&] { return answerer.AllAnswered(); }, kSettleMs));
            QCOMPARE(answerer.Seen().back().text, QStringLiteral("Are you sure to exit?"));
            QVERIFY(widget->isVisible());
        }

        form.reset();
        platform::DestroyCursors();
    }
};

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
