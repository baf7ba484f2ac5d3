// SPDX-License-Identifier: MIT
// What the form sends to GL and when, seen at GL's own entry points: this
// executable defines the few it watches (exported, so Qt's GLX plugin finds
// them too), notes each call and passes it on to Mesa.

#include <QtTest>

#include <GL/gl.h>
#include <dlfcn.h>

#include <algorithm>
#include <string>

#include "app/frmOpgl.h"
#include "gui_support.h"
#include "platform/platform.h"
#include "platform/qt/testing.h"
#include "render/projection.h"

using gui_support::BoxAnswerer;

namespace {

// Generous: the tests run beside each other, and under the sanitizers.
constexpr int kSettleMs = 20000;

// The calls and form events so far, one letter each:
//   D  glEnable(GL_DEPTH_TEST), the first call of the fixed GL state
//   V  glViewport    C  glClear    B  glBegin    E  glEnd
//   S  glXSwapBuffers
//   a  FormActivate  r  FormResize  p  Paint
std::string g_stream;
bool g_recording = false;

void Note(char c)
{
    if (g_recording) g_stream.push_back(c);
}

template <typename Fn>
Fn Next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// The frame the scene makes with the satellite shown: cleared, its 57
// primitives, one swap.
std::string Frame()
{
    std::string frame = "C";
    for (int i = 0; i < 57; ++i) frame += "BE";
    return frame + "S";
}

QString PanelText(TfrmOPGLRC& form, int index) { return QString::fromStdString(form.StatusBar1->PanelText(index)); }

} // namespace

#ifndef Q_MOC_RUN
extern "C" {
void glEnable(GLenum cap)
{
    static const auto next = Next<void (*)(GLenum)>("glEnable");
    if (cap == GL_DEPTH_TEST) Note('D');
    next(cap);
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    static const auto next = Next<void (*)(GLint, GLint, GLsizei, GLsizei)>("glViewport");
    Note('V');
    next(x, y, width, height);
}
void glClear(GLbitfield mask)
{
    static const auto next = Next<void (*)(GLbitfield)>("glClear");
    Note('C');
    next(mask);
}
void glBegin(GLenum mode)
{
    static const auto next = Next<void (*)(GLenum)>("glBegin");
    Note('B');
    next(mode);
}
void glEnd()
{
    static const auto next = Next<void (*)()>("glEnd");
    Note('E');
    next();
}
// As GLX declares it; its header's X11 macros would clash with ours.
struct _XDisplay;
void glXSwapBuffers(_XDisplay* display, unsigned long drawable)
{
    static const auto next = Next<void (*)(_XDisplay*, unsigned long)>("glXSwapBuffers");
    Note('S');
    next(display, drawable);
}
}
#endif

class TestFrameCalls : public QObject {
    Q_OBJECT

private:
    // The form as the program starts it, its cursor file missing and the
    // box answered, everything from its creation on in the stream.
    std::unique_ptr<TfrmOPGLRC> StartForm(BoxAnswerer& answerer)
    {
        ViewWidth = 0;
        FullScreenMode = false;
        TfrmOPGLRC::CursorFile = "/nonexistent/none.ani";
        answerer.Queue({QStringLiteral("OK"), 0, {}});
        g_stream.clear();
        g_recording = true;
        auto form = std::make_unique<TfrmOPGLRC>();
        gui_support::TraceFormEvents(*form, [](std::string_view e) {
            Note(e == "FormActivate" ? 'a' : e == "FormResize" ? 'r' : e == "Paint" ? 'p' : '?');
        });
        return form;
    }

    // Waits until the stream holds count more swaps than now.
    static bool WaitForSwaps(std::size_t count)
    {
        const auto swaps = [] { return std::size_t(std::count(g_stream.begin(), g_stream.end(), 'S')); };
        const std::size_t want = swaps() + count;
        return QTest::qWaitFor([&] { return swaps() >= want; }, kSettleMs);
    }

private slots:
    void cleanup()
    {
        g_recording = false;
        g_stream.clear();
    }

    // The create handler comes first: the fixed GL state made and the clock
    // on before the window is shown. Then the first activation, the first
    // size notification with its viewport, and paints.
    void createComesFirst()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        QCOMPARE(g_stream, std::string("D"));
        QVERIFY(form->FRC != nullptr);
        QVERIFY(form->Timer->Enabled());
        form->Show();
        QVERIFY(QTest::qWaitFor([&] { return ViewWidth != 0 && answerer.AllAnswered(); }, kSettleMs));
        QVERIFY(WaitForSwaps(3));
        const std::string start = g_stream.substr(0, g_stream.find('r') + 2);
        QVERIFY2(start.substr(0, 2) == "Da", g_stream.substr(0, 40).c_str());
        QVERIFY2(start.substr(start.size() - 2) == "rV", g_stream.substr(0, 40).c_str());
        QCOMPARE(std::count(g_stream.begin(), g_stream.end(), 'D'), 1);
        QCOMPARE(std::count(g_stream.begin(), g_stream.end(), 'a'), 1);
    }

    // Each paint draws one whole frame and then swaps, once.
    void aFrameSwapsOnceAfterDrawing()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        form->Show();
        QVERIFY(QTest::qWaitFor([&] { return ViewWidth != 0 && answerer.AllAnswered(); }, kSettleMs));
        QVERIFY(WaitForSwaps(3));
        // From the next paint on, ten ticks' frames.
        g_stream.clear();
        QVERIFY(WaitForSwaps(11));
        const std::size_t first = g_stream.find('p');
        const std::size_t last = g_stream.rfind('S');
        QVERIFY(first != std::string::npos && last > first);
        std::string frames = g_stream.substr(first, last + 1 - first);
        std::string want;
        const std::size_t paints = std::size_t(std::count(frames.begin(), frames.end(), 'p'));
        for (std::size_t i = 0; i < paints; ++i) want += "p" + Frame();
        QVERIFY2(paints >= 10, frames.c_str());
        QCOMPARE(frames, want);
    }

    // While the clock is paused, typed keys rewrite the panels at once and
    // draw nothing; the clock's next tick shows them.
    void aKeyPressDoesNotRepaint()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        form->Show();
        QVERIFY(QTest::qWaitFor([&] { return ViewWidth != 0 && answerer.AllAnswered(); }, kSettleMs));
        QVERIFY(QTest::qWaitForWindowActive(platform::testing::WidgetOf(*form)->windowHandle()));
        QVERIFY(WaitForSwaps(3));
        gui_support::RunTool("xdotool", {"key", "space"});
        QVERIFY(QTest::qWaitFor([&] { return !form->Timer->Enabled(); }, kSettleMs));
        QTest::qWait(200);
        g_stream.clear();
        gui_support::RunTool("xdotool", {"type", "--delay", "50", "mxsh"});
        QVERIFY(QTest::qWaitFor([&] { return PanelText(*form, 6) == "Scale=120%"; }, kSettleMs));
        QCOMPARE(PanelText(*form, 4), QStringLiteral("dAngle=15"));
        QCOMPARE(PanelText(*form, 0), QStringLiteral("Rx=1"));
        QTest::qWait(300);
        QCOMPARE(g_stream, std::string());

        gui_support::RunTool("xdotool", {"key", "space"});
        QVERIFY(WaitForSwaps(1));
    }
};

QTEST_MAIN(TestFrameCalls)
#include "test_frame_calls.moc"
