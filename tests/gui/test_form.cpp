// SPDX-License-Identifier: MIT
// The main form on the virtual display: start-up order, layout, GL state,
// projection, full screen, dialogs and keys, with real windows and real GL.

#include <QtTest>

#include <QAccessible>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <QWindow>

#include <GL/gl.h>

#include <unistd.h>

#include <cstdio>

#include "app/frmOpgl.h"
#include "app/texts.h"
#include "gui_support.h"
#include "platform/platform.h"
#include "platform/qt/cursor_file.h"
#include "platform/qt/cursor_player.h"
#include "platform/qt/testing.h"
#include "render/projection.h"
#include "stalling_fs.h"
#include "support/ani_fixtures.h"

using gui_support::BoxAnswerer;

namespace {

// Generous: the tests run beside each other, and under the sanitizers.
constexpr int kSettleMs = 20000;

struct Started {
    std::unique_ptr<TfrmOPGLRC> form;
    std::vector<std::string> events;
};

using platform::testing::PanelFrame;
using platform::testing::PanelRect;
using platform::testing::WidgetOf;

// Short alias: every check on geometry, focus or key delivery needs the QWidget behind the form.
QWidget* W(TfrmOPGLRC& form) { return WidgetOf(form); }

// Panel texts are kept as std::string; this converts them so QCOMPARE can print both sides as
// QString.
QString PanelText(TfrmOPGLRC& form, int index) { return QString::fromStdString(form.StatusBar1->PanelText(index)); }

// Puts back the globals the form writes. StartForm waits for ViewWidth to leave 0, so a value left
// by an earlier test would end that wait at once. Destroying the cursors keeps
// IsCursorRegistered(1) about the current form only.
void ResetRunState()
{
    ViewWidth = 0;
    ViewHeight = 0;
    AspectRatio = 1.0;
    FullScreenMode = false;
    platform::DestroyCursors();
}

// Grabs window 0, the whole screen, so the pixel is what is really shown, whichever window is on
// top, not what one widget painted.
QColor GrabPixel(const QPoint& global)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage image = screen->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
    return image.pixelColor(0, 0);
}

// A real click (through the X server) on the native GL surface.
void ClickScene(TfrmOPGLRC& form)
{
    // The point (270, 150) is in widget coordinates, so it lands inside the scene below the menu
    // bar wherever the window manager placed the form; mapToGlobal turns it into screen
    // coordinates for the X pointer.
    const QPoint scene = W(form)->mapToGlobal(QPoint(270, 150));
    gui_support::RunTool("xdotool",
                         {"mousemove", QString::number(scene.x()), QString::number(scene.y()), "click", "1"});
    // The click goes through the X server and comes back as events, so a short wait lets Qt take
    // it before the caller sends keys that depend on the focus it gives.
    QTest::qWait(200);
}

// A loose threshold rather than an exact colour, so lighting and blending changes to the shade
// still count as the blue ring.
bool IsBlue(const QColor& c) { return c.blue() > 120 && c.red() < 60; }

// Where the form asked to be, at its outer size.
bool Settled(TfrmOPGLRC& form) { return W(form)->frameGeometry() == QRect(238, 179, 546, 427); }

// Back with the form: no box open, the form the active window.
bool HasFocus(TfrmOPGLRC& form)
{
    // Both conditions are needed: with a box still open the active window can already be the form,
    // and after a box closes the activation can stay elsewhere for a while.
    return !QApplication::activeModalWidget() && QApplication::activeWindow() == W(form);
}

// What the process writes to standard error while this lives.
class CapturedStderr {
public:
    // Flushing first sends text buffered before the capture to the real stderr and not into the
    // file.
    CapturedStderr()
    {
        std::fflush(stderr);
        // If the temporary file cannot be opened, nothing is redirected, saved_ stays -1 and Lines
        // later returns what the unopened file gives, an empty list.
        if (file_.open()) {
            // The original descriptor 2 is kept so Restore can put it back; dup2 then makes
            // descriptor 2 write into the temporary file.
            saved_ = ::dup(STDERR_FILENO);
            ::dup2(file_.handle(), STDERR_FILENO);
        }
    }
    // Restoring in the destructor means a test that fails before calling Lines still gives stderr
    // back to the rest of the run.
    ~CapturedStderr() { Restore(); }
    // Copies are forbidden: two objects would both restore and close the same saved descriptor.
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    // Ends the capture; the lines written, also shown on the real stderr.
    QStringList Lines()
    {
        // The capture ends before reading, so text written from here on, including the echo below,
        // goes to the real stderr.
        Restore();
        // The writes went through a descriptor that shares the file's offset, which now sits after
        // the text; reading starts from 0 again.
        file_.seek(0);
        const QByteArray text = file_.readAll();
        // Echoing keeps the captured messages in the test log as well as handing them to the test.
        std::fputs(text.constData(), stderr);
        // SkipEmptyParts drops the empty piece after the final newline. For example "a\nb\n" gives
        // {"a", "b"}.
        return QString::fromLocal8Bit(text).split('\n', Qt::SkipEmptyParts);
    }

private:
    void Restore()
    {
        // A second call, or one after a failed open, finds -1 and does nothing.
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        // Marking the saved descriptor as gone makes Restore idempotent between Lines and the
        // destructor.
        saved_ = -1;
    }

    // The file receives everything written to descriptor 2 while saved_ is not -1.
    QTemporaryFile file_;
    // -1 means no capture is active.
    int saved_ = -1;
};

} // namespace

// QTest::addColumn and QFETCH need StallingFs::Hold known to the meta-type system for the
// data-driven stalling test.
Q_DECLARE_METATYPE(StallingFs::Hold)

class TestForm : public QObject {
    Q_OBJECT

private:
    // A form as the program starts it, with a cursor file that is missing,
    // its failure box answered, shown and settled.
    std::unique_ptr<TfrmOPGLRC> StartForm(BoxAnswerer& answerer, std::vector<std::string>* events = nullptr,
                                          const std::string& cursorFile = "/nonexistent/none.ani")
    {
        // Run state is reset before the form exists, so the wait below sees this form's first size
        // notification.
        ResetRunState();
        // The cursor path is a static member, read when the form loads its cursor, so it has to be
        // set before construction.
        TfrmOPGLRC::CursorFile = cursorFile;
        // resizeSizes_ is shared by all tests; clearing it here makes it hold only this form's
        // notifications.
        resizeSizes_.clear();
        // Cleared before construction so the trace callback does not read a previous, destroyed
        // form.
        started_ = nullptr;
        // A starts-with test: only paths under /nonexistent are sure to fail, so only then is an
        // OK answer queued for the "Cursor not loaded" box. For a valid path nothing is queued,
        // and AllAnswered holds at once.
        if (cursorFile.rfind("/nonexistent", 0) == 0) answerer.Queue({QStringLiteral("OK"), 0, {}});
        auto form = std::make_unique<TfrmOPGLRC>();
        // Set after construction and before tracing, so every traced FormResize can read this
        // form's outer size.
        started_ = form.get();
        gui_support::TraceFormEvents(*form, [this, events](std::string_view e) {
            if (events) events->emplace_back(e);
            if (started_ && e == "FormResize")
                resizeSizes_.emplace_back(started_->OuterWidth(), started_->OuterHeight());
        });
        // Show starts activation, the cursor load with its box and the first size notification;
        // the waits below depend on these having happened.
        form->Show();
        // A form that does not come up leaves nothing to test.
        if (!QTest::qWaitFor([&] { return ViewWidth != 0 && answerer.AllAnswered(); }, kSettleMs))
            qFatal("the form did not start: no size notification within %d ms", kSettleMs);
        // The window manager's placement has settled.
        if (!QTest::qWaitFor([&] { return Settled(*form); }, kSettleMs))
            qFatal("the form was not placed where it asked to be");
        // The form is handed over only once the failure box is answered and the placement is
        // final, so tests can compare exact geometry.
        return form;
    }

    // The outer size at each size notification of the form StartForm made.
    std::vector<QSize> resizeSizes_;
    // The form StartForm built; the resize trace reads its outer size through this pointer.
    TfrmOPGLRC* started_ = nullptr;

    void cleanup()
    {
        started_ = nullptr;
        ResetRunState();
    }

private slots:
    // Builds the form by hand rather than through StartForm, so the Timer can be wrapped and the
    // event order seen from the very first event.
    void startupOrderAndLayout()
    {
        BoxAnswerer answerer;
        std::vector<std::string> events;
        std::vector<std::string> eventsWhileBoxOpen;
        // The cursor failure box: recorded, then answered after a while so
        // ticks and paints run under it.
        answerer.Queue({QStringLiteral("OK"), 0, [&] {
                            // The wait runs inside the answer, while the box is still modal, so
                            // the timer and paints have time to run behind it.
                            QTest::qWait(300);
                            // Snapshot of the events up to the moment the box is answered, kept
                            // apart from later events.
                            eventsWhileBoxOpen = events;
                        }});
        ResetRunState();
        TfrmOPGLRC::CursorFile = "/nonexistent/none.ani";
        auto form = std::make_unique<TfrmOPGLRC>();
        gui_support::TraceFormEvents(*form, [&events](std::string_view e) { events.emplace_back(e); });

        // The timer is enabled at construction, before showing: the 33 ms tick is set up in the
        // constructor.
        QVERIFY(form->Timer->Enabled());
        QCOMPARE(form->Timer->Interval(), 33);
        QCOMPARE(ViewWidth, 0); // no size notification before showing
        std::vector<QString> angleTexts;
        auto tick = form->Timer->OnTimer;
        // The wrapper calls the form's own tick first, then reads panel 3, so each entry is the
        // text that tick wrote.
        form->Timer->OnTimer = [&, tick] {
            tick();
            angleTexts.push_back(PanelText(*form, 3));
        };
        form->Show();
        // The first size notification is the end of start-up; the order checks below need it to
        // have happened.
        QVERIFY(QTest::qWaitFor([&] { return ViewWidth != 0; }, kSettleMs));

        // The first activation (with its box), then the first size
        // notification; paints under the box come before the resize.
        QVERIFY(events.size() >= 2);
        QCOMPARE(events[0], std::string("FormActivate"));
        // No resize may come while the box is open; the first size notification follows the box.
        for (const std::string& e : eventsWhileBoxOpen) QVERIFY2(e != "FormResize", "resize before the box closed");
        // At least one paint under the box shows that painting is not held back by the modal loop.
        QVERIFY(std::count(eventsWhileBoxOpen.begin(), eventsWhileBoxOpen.end(), "Paint") >= 1);
        const auto firstResize = std::find(events.begin(), events.end(), "FormResize");
        QVERIFY(firstResize != events.end());
        // Exactly one activation: closing the box gives the form back its activation without a
        // second FormActivate.
        QCOMPARE(std::count(events.begin(), events.end(), "FormActivate"), 1);

        // The failure box: plain, captioned with the application title.
        QCOMPARE(answerer.Seen().size(), std::size_t(1));
        const auto& box = answerer.Seen()[0];
        QCOMPARE(box.text, QStringLiteral("Cursor not loaded"));
        // The caption is the platform's application title, which for this test binary is its name,
        // test_form.
        QCOMPARE(box.title, QString::fromStdString(platform::ApplicationTitle()));
        QCOMPARE(box.title, QStringLiteral("test_form"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // A 2-pixel tolerance lets the odd-pixel rounding of centring pass. The message prints the
        // box position for a failure.
        QVERIFY2(qAbs(box.geometry.center().x() - screen.center().x()) <= 2,
                 qPrintable(QString("%1,%2").arg(box.geometry.x()).arg(box.geometry.y())));
        QVERIFY2(qAbs(box.geometry.center().y() - screen.center().y()) <= 2,
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(box.geometry.x())
                                .arg(box.geometry.y())
                                .arg(box.geometry.width())
                                .arg(box.geometry.height())));

        // Layout.
        QVERIFY(QTest::qWaitFor([&] { return Settled(*form); }, kSettleMs));
        QCOMPARE(QString::fromStdString(form->Caption()), QStringLiteral("OpenGL Cube Demo 4"));
        // The outer frame, window manager decorations included, is 546 by 427 at (238, 179).
        QCOMPARE(W(*form)->frameGeometry(), QRect(238, 179, 546, 427));
        QCOMPARE(form->StatusBar1->PanelCount(), 7);
        const QStringList initial = {"RX", "RY", "RZ", "", "DThita", "Depth", "Scale %"};
        // Panel 3 is skipped: its initial text is replaced by Angle=... from the first tick on.
        for (int i : {0, 1, 2, 4, 5, 6}) QCOMPARE(PanelText(*form, i), initial[i]);
        auto* bar = WidgetOf(*form->StatusBar1);
        QCOMPARE(bar->height(), 24);
        // The bar sits flush with the bottom of the form's client area.
        QCOMPARE(bar->geometry().bottom(), bar->parentWidget()->rect().bottom());
        // Six fixed 70-pixel panels; the seventh takes what is left of the bar.
        for (int i = 0; i < 6; ++i) QCOMPARE(PanelRect(*form->StatusBar1, i).width(), 70);
        QVERIFY(PanelRect(*form->StatusBar1, 6).right() >= bar->width() - 3); // the last reaches the end
        for (int i = 0; i < 7; ++i) {
            const QStyleOptionFrame frame = PanelFrame(*form->StatusBar1, i);
            QCOMPARE(frame.frameShape, QFrame::Panel);
            // Each panel is drawn as a sunken Panel frame, matched later pixel by pixel in
            // panelsPaintAsSunkenLabels.
            QVERIFY(frame.state & QStyle::State_Sunken);
        }
        QCOMPARE(bar->toolTip().toStdString(), std::string(kHint));

        // The clock: Angle=5 first, then 10, ... 355 and 0, never 360.
        QVERIFY(QTest::qWaitFor([&] { return angleTexts.size() >= 73; }, 10000));
        // The angle is stepped before it is shown, so the first text is 5, not 0.
        QCOMPARE(angleTexts[0], QStringLiteral("Angle=5"));
        // Entry k shows 5 × (k + 1): entry 70 gives 355, and entry 71 would give 360, which wraps
        // to 0.
        QCOMPARE(angleTexts[70], QStringLiteral("Angle=355"));
        QCOMPARE(angleTexts[71], QStringLiteral("Angle=0"));
        QCOMPARE(angleTexts[72], QStringLiteral("Angle=5"));
    }

    // The bar paints its panels itself: each one, with every text it can
    // show, one that does not fit and none, has the pixels of the sunken
    // QLabel it stands for.
    void panelsPaintAsSunkenLabels()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        // The bar widget supplies the font, palette and pixels to compare against.
        QWidget* bar = WidgetOf(*form->StatusBar1);
        // Includes a text too long for a 70-pixel panel and an empty one, so clipping and the bare
        // frame are compared too.
        QStringList texts = {"RX", "DThita", "Scale %", "Rx=0", "Ry=1", "dAngle=55", "dAngle=-5", "Depth=31",
                             "Depth=2", "Scale=400%", "Scale=20%", "Scale=1234567890123%", ""};
        // Angles from -355 to 355 in steps of 5 add 143 texts, each sign and digit count the angle
        // panel can show.
        for (int angle = -355; angle <= 355; angle += 5) texts << QStringLiteral("Angle=%1").arg(angle);
        for (qsizetype k = 0; k < texts.size(); ++k) {
            // Texts are spread over panels 0 to 6 in turn, so the stretched last panel is also
            // covered.
            const int index = static_cast<int>(k % 7);
            form->StatusBar1->SetPanelText(index, texts[k].toStdString());
            // The label is sized to this panel's rectangle; a 70-pixel panel yields a
            // 70-pixel-wide label.
            const QRect place = PanelRect(*form->StatusBar1, index);
            QLabel label(texts[k]);
            label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // Margins of 2 on the left and right only; the test expects the bar to use these.
            label.setContentsMargins(2, 0, 2, 0);
            // Plain text, so texts such as "Scale %" are never read as rich text.
            label.setTextFormat(Qt::PlainText);
            label.setFont(bar->font());
            label.setPalette(bar->palette());
            label.resize(place.size());
            // The label is never shown: grab renders it off screen. Both images go to RGB32 so a
            // format or alpha difference alone does not fail the equality.
            const QImage want = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Only the panel's rectangle of the bar is grabbed, so its neighbours and the gaps are
            // not compared.
            const QImage got = bar->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
            // The message names the panel and text that differed.
            QVERIFY2(got == want, qPrintable(QStringLiteral("panel %1 with \"%2\"").arg(index).arg(texts[k])));
        }
    }

    void menuCaptionsDecoded()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        // Menu captions come out as these Unicode strings; mnemonic markers such as &H remain in
        // the caption text.
        QCOMPARE(QString::fromStdString(form->Show1->Caption()), QStringLiteral("顯示"));
        QCOMPARE(QString::fromStdString(form->N1->Caption()), QStringLiteral("全螢幕"));
        QCOMPARE(QString::fromStdString(form->Help2->Caption()), QStringLiteral("說明&H"));
        QCOMPARE(QString::fromStdString(form->Help1->Caption()), QStringLiteral("操作方式&C"));
    }

    void glStateAndProjection()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        // After StartForm the form's context is current on this thread, so the glGet calls below
        // read the form's own GL state.
        QVERIFY(form->FRC);
        QVERIFY(platform::IsCurrent(form->FDC, form->FRC));
        // With 24-bit true colour the form creates no palette.
        QCOMPARE(form->FPalette, nullptr); // true colour: no palette

        // The pixel format described for the form's device context: 24 colour bits, a depth buffer
        // of at least 24 bits, double buffered.
        const auto& pfd = form->DescribedFormat();
        QCOMPARE(int(pfd.cColorBits), 24);
        QVERIFY(pfd.cDepthBits >= 24);
        QVERIFY(pfd.dwFlags & platform::PFD_DOUBLEBUFFER);
        QVERIFY(!(pfd.dwFlags & platform::PFD_NEED_PALETTE));

        for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_LIGHT0, GL_BLEND, GL_NORMALIZE})
            QVERIFY2(glIsEnabled(cap), qPrintable(QString::number(cap, 16)));
        // Colour material is off, so materials come from explicit material calls, not from
        // glColor.
        QVERIFY(!glIsEnabled(GL_COLOR_MATERIAL));
        GLint value = 0;
        glGetIntegerv(GL_BLEND_SRC, &value);
        // Source alpha with a destination factor of one: blended colours add to what is already
        // drawn.
        QCOMPARE(value, GLint(GL_SRC_ALPHA));
        glGetIntegerv(GL_BLEND_DST, &value);
        QCOMPARE(value, GLint(GL_ONE));
        glGetIntegerv(GL_FRONT_FACE, &value);
        QCOMPARE(value, GLint(GL_CCW));
        glGetIntegerv(GL_CULL_FACE_MODE, &value);
        // Counter-clockwise front faces with back faces culled.
        QCOMPARE(value, GLint(GL_BACK));
        glGetIntegerv(GL_SHADE_MODEL, &value);
        QCOMPARE(value, GLint(GL_SMOOTH));
        GLfloat light[4];
        const GLfloat ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
        const GLfloat diffuse[4] = {0.8f, 0.8f, 0.5f, 1.0f};
        const GLfloat specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glGetLightfv(GL_LIGHT0, GL_AMBIENT, light);
        // QCOMPARE on floats compares fuzzily, so values that went through the GL state still
        // match the literals.
        for (int i = 0; i < 4; ++i) QCOMPARE(light[i], ambient[i]);
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, light);
        for (int i = 0; i < 4; ++i) QCOMPARE(light[i], diffuse[i]);
        glGetLightfv(GL_LIGHT0, GL_SPECULAR, light);
        for (int i = 0; i < 4; ++i) QCOMPARE(light[i], specular[i]);
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        // Clearing gives black with zero alpha.
        for (float c : clear) QCOMPARE(c, 0.0f);

        // Viewport and aspect follow the outer size, also after a resize.
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        // The viewport takes the outer size, 546 by 427, not the client area, and the aspect is
        // 546 / 427, about 1.2787.
        QCOMPARE(viewport[2], 546);
        QCOMPARE(viewport[3], 427);
        QVERIFY(qAbs(AspectRatio - 546.0 / 427.0) < 1e-12);
        // Narrow, the panels keep their places and the bar cuts them off.
        W(*form)->resize(200, 300);
        // The wait is on the widget width, which changes before the layout and size notification
        // have all been handled.
        QVERIFY(QTest::qWaitFor([&] { return W(*form)->width() == 200; }, kSettleMs));
        const auto panel = [&](int i) { return PanelRect(*form->StatusBar1, i); };
        for (int i = 1; i < 7; ++i) {
            // Panels keep a fixed step: if one covers x = 0 to 69, the next starts at 72, leaving
            // a 2-pixel gap.
            QCOMPARE(panel(i).x(), panel(i - 1).right() + 3);
            QCOMPARE(panel(i - 1).width(), 70);
        }
        W(*form)->resize(700, 500);
        // Both conditions are waited for, so the size notification for the new size has run and
        // the GL viewport is updated.
        QVERIFY(QTest::qWaitFor(
            [&] { return ViewWidth == W(*form)->frameGeometry().width() && W(*form)->width() == 700; }, kSettleMs));
        // Wide again, the last panel reaches the end and every panel the bar's height.
        QCOMPARE(panel(6).right(), WidgetOf(*form->StatusBar1)->width() - 1);
        // Every panel spans the bar's full height.
        for (int i = 0; i < 7; ++i) QCOMPARE(panel(i).bottom(), WidgetOf(*form->StatusBar1)->height() - 1);
        glGetIntegerv(GL_VIEWPORT, viewport);
        QCOMPARE(viewport[0], 0);
        QCOMPARE(viewport[1], 0);
        // Again the outer frame size, not the 700 by 500 asked for the widget.
        QCOMPARE(viewport[2], W(*form)->frameGeometry().width());
        QCOMPARE(viewport[3], W(*form)->frameGeometry().height());
        QCOMPARE(ViewHeight, W(*form)->frameGeometry().height());
        // gluPerspective(20, aspect, 3, 30).
        GLdouble projection[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        // f = cot(fovy / 2) with fovy = 20 degrees, about 5.671.
        const double f = 1.0 / std::tan(10.0 * M_PI / 180.0);
        // Element 0 is f divided by the aspect.
        QVERIFY(qAbs(projection[0] - f / AspectRatio) < 1e-5);
        QVERIFY(qAbs(projection[5] - f) < 1e-5);
        // Column-major element 10 is (far + near) / (near − far): with near 3 and far 30, 33 /
        // −27, about −1.222.
        QVERIFY(qAbs(projection[10] - 33.0 / -27.0) < 1e-5);
        // Element 11 is −1, the perspective divide by −z.
        QVERIFY(qAbs(projection[11] + 1.0) < 1e-9);
        // Element 14 is 2 × far × near / (near − far): 180 / −27, about −6.667.
        QVERIFY(qAbs(projection[14] - 180.0 / -27.0) < 1e-5);
    }

    void fullScreenInAndOut()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QWindow* formWindow = W(*form)->windowHandle();
        // Full screen is entered only once the form has the keyboard focus, so the later checks on
        // focus compare with a known start.
        QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == formWindow; }, kSettleMs));

        // Clicking the menu item switches synchronously: state, sizes and context are checked at
        // once after it.
        form->N1->Click();
        QCOMPARE(form->GetWindowState(), platform::WindowState::Maximized);
        QVERIFY(FullScreenMode);
        QCOMPARE(ViewWidth, screen.width());
        QCOMPARE(ViewHeight, screen.height());
        QVERIFY(form->FDC && form->FRC);
        // A device context owned by no form covers the whole screen rather than the form's window.
        QCOMPARE(form->FDC->Owner(), nullptr); // the whole screen
        // The surface behind that context is its own window covering exactly the primary screen.
        QWindow* surface = platform::testing::SurfaceOf(*form->FDC);
        QCOMPARE(surface->geometry(), screen);
        QVERIFY(platform::IsCurrent(form->FDC, form->FRC));
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        QCOMPARE(viewport[2], screen.width());
        QCOMPARE(viewport[3], screen.height());
        // Lighting on in the new context shows its fixed state was set again after switching.
        QVERIFY(glIsEnabled(GL_LIGHTING)); // the new context got its fixed state
        QVERIFY(QTest::qWaitFor([&] { return surface->isExposed(); }, kSettleMs));
        // The keys still go to the form.
        QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == formWindow; }, kSettleMs));
        // The ring's top corner lies above the restored window's frame.
        const QPoint ringTop(screen.width() / 2, screen.height() / 2 - 340);
        // The ring's top pixel turns blue only when the full-screen surface really shows the scene
        // there.
        QVERIFY(QTest::qWaitFor([&] { return IsBlue(GrabPixel(ringTop)); }, kSettleMs));

        // A dialog opened now is seen above the full-screen picture.
        QColor underDialog;
        // The pixel is taken while the help box is open, after 400 ms for it to be drawn: near its
        // right edge, halfway down.
        answerer.Queue({QStringLiteral("OK"), 0, [&] {
                            QTest::qWait(400);
                            auto* box = QApplication::activeModalWidget();
                            underDialog = GrabPixel(box->mapToGlobal(QPoint(box->width() - 8, box->height() / 2)));
                        }});
        form->Help1->Click();
        // A light pixel means the box is drawn above the full-screen picture; under it, the dark
        // scene would show.
        QVERIFY2(underDialog.lightness() > 180, qPrintable(underDialog.name()));

        // A second choice repeats the steps.
        form->N1->Click();
        // Choosing full screen again while in it keeps the whole-screen context and mode.
        QVERIFY(FullScreenMode);
        QCOMPARE(form->FDC->Owner(), nullptr);

        // Esc leaves it: the form's window again, everything repainted.
        QTest::keyClick(W(*form), Qt::Key_Escape);
        QVERIFY(!FullScreenMode);
        QCOMPARE(form->GetWindowState(), platform::WindowState::Normal);
        // Leaving full screen gives the device context back to the form itself.
        QCOMPARE(form->FDC->Owner(), form.get());
        QVERIFY(platform::IsCurrent(form->FDC, form->FRC));
        // The frame size comes back to the start-up size, then the size notification carries it to
        // the globals.
        QVERIFY(QTest::qWaitFor([&] { return W(*form)->frameGeometry().size() == QSize(546, 427); }, kSettleMs));
        QVERIFY(QTest::qWaitFor([&] { return ViewWidth == 546 && ViewHeight == 427; }, kSettleMs));
        // The ring top lies above the restored window's frame, so a non-blue pixel there shows the
        // full-screen picture is gone.
        QVERIFY(QTest::qWaitFor([&] { return !IsBlue(GrabPixel(ringTop)); }, kSettleMs));
        // Two boxes: the cursor failure at start and the help box. Esc added none.
        QCOMPARE(answerer.Seen().size(), std::size_t(2)); // Esc asked nothing
    }

    void timerThatCannotStartShowsTheBox()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        // The marker shows whether the key handler rewrote panel 0.
        form->StatusBar1->SetPanelText(0, "marker");
        QTest::keyClick(W(*form), Qt::Key_Space); // pause
        QVERIFY(!form->Timer->Enabled());
        // Pausing rewrites the panels, so the marker gives way to Rx=0.
        QCOMPARE(PanelText(*form, 0), QStringLiteral("Rx=0"));
        form->StatusBar1->SetPanelText(0, "marker");
        answerer.Queue({QStringLiteral("OK"), 0, {}});
        // Only the next enable fails, so the third Space afterwards succeeds.
        platform::testing::FailNextTimerEnable();
        QTest::keyClick(W(*form), Qt::Key_Space); // resume fails
        // The box was shown and answered inside keyClick's handling, so no wait is needed.
        QVERIFY(answerer.AllAnswered());
        const auto& box = answerer.Seen().back();
        QCOMPARE(box.text, QStringLiteral("Not enough timers available."));
        QCOMPARE(box.title, QString::fromStdString(platform::ApplicationTitle()));
        QVERIFY(!form->Timer->Enabled());
        // The marker survives: after the failure box the handler returned before rewriting the
        // panels.
        QCOMPARE(PanelText(*form, 0), QStringLiteral("marker")); // the handler ended early
        QTest::keyClick(W(*form), Qt::Key_Space);                // and the next try works
        QVERIFY(form->Timer->Enabled());
    }

    void hintOverTheScene()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        const QPoint scene = W(*form)->mapToGlobal(QPoint(200, 120));
        // The pointer is moved inside the scene.
        gui_support::RunTool("xdotool", {"mousemove", QString::number(scene.x()), QString::number(scene.y())});
        // A small second move makes motion inside the window after the pointer has arrived there,
        // from which the hint is raised.
        gui_support::RunTool("xdotool", {"mousemove_relative", "3", "2"});
        QVERIFY(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
        QCOMPARE(QToolTip::text().toStdString(), std::string(kHint));
        // (5, 5) is outside the form, which sits at (238, 179), so the hint has to close.
        gui_support::RunTool("xdotool", {"mousemove", "5", "5"});
        QVERIFY(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
    }

    void firstFullScreenFrameWhilePaused()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        // Space stops the timer, so no tick repaints the scene.
        QTest::keyClick(W(*form), Qt::Key_Space);
        QVERIFY(!form->Timer->Enabled());
        form->N1->Click();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QPoint ringTop(screen.width() / 2, screen.height() / 2 - 340);
        // The ring still appears: switching to full screen paints a frame of its own, without
        // waiting for a tick.
        QVERIFY(QTest::qWaitFor([&] { return IsBlue(GrabPixel(ringTop)); }, kSettleMs));
        QTest::keyClick(W(*form), Qt::Key_Escape);
        QVERIFY(!FullScreenMode);
    }

    void escAfterKeyboardMenuUse()
    {
        // Click the scene, open help from the keyboard, close it: Esc still
        // reaches the form and asks to exit.
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        // The real click gives the scene the keyboard focus, as a user would.
        ClickScene(*form);
        // The help box is answered with the Esc key rather than a button.
        answerer.Queue({{}, Qt::Key_Escape, {}});
        // Alt+H opens the help menu as a popup; C then chooses the item captioned with &C.
        gui_support::RunTool("xdotool", {"key", "alt+h"});
        QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kSettleMs));
        gui_support::RunTool("xdotool", {"key", "c"});
        QVERIFY(QTest::qWaitFor([&] { return answerer.AllAnswered(); }, kSettleMs));
        QCOMPARE(answerer.Seen().back().title, QStringLiteral("Information"));
        // Esc is sent only after the box is gone and the form is active again, so it goes to the
        // form.
        QVERIFY(QTest::qWaitFor([&] { return HasFocus(*form); }, kSettleMs));
        answerer.Queue({QStringLiteral("&No"), 0, {}});
        gui_support::RunTool("xdotool", {"key", "Escape"});
        QVERIFY(QTest::qWaitFor([&] { return answerer.AllAnswered(); }, kSettleMs));
        // A Confirm box shows that the Esc reached the form's exit question, answered No.
        QCOMPARE(answerer.Seen().back().title, QStringLiteral("Confirm"));
    }

    void minimisingHidesTheFullScreenSurface()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        form->N1->Click();
        QWindow* surface = platform::testing::SurfaceOf(*form->FDC);
        // The surface is exposed before minimising, so its disappearance is caused by the
        // minimise.
        QVERIFY(QTest::qWaitFor([&] { return surface->isExposed(); }, kSettleMs));
        W(*form)->showMinimized();
        // Minimising the form hides the whole-screen surface, which is not a child of the form's
        // window.
        QVERIFY(QTest::qWaitFor([&] { return !surface->isVisible(); }, kSettleMs));
        W(*form)->showMaximized();
        W(*form)->activateWindow();
        // Maximising and activating the form brings the surface back, still in full-screen mode.
        QVERIFY(QTest::qWaitFor([&] { return surface->isExposed(); }, kSettleMs));
        QVERIFY(FullScreenMode);
        QTest::keyClick(W(*form), Qt::Key_Escape);
        QVERIFY(!FullScreenMode);
    }

    void helpDialog_data()
    {
        QTest::addColumn<int>("key");
        // Enter and Esc both close the help box; each row runs the test with one of them.
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }

    void helpDialog()
    {
        QFETCH(int, key);
        BoxAnswerer answerer;
        std::vector<std::string> events;
        auto form = StartForm(answerer, &events);
        // No button caption: the key alone answers the box.
        answerer.Queue({{}, key, {}});
        form->Help1->Click();
        // The box is modal and answered inside Click, so it is already done.
        QVERIFY(answerer.AllAnswered());
        const auto& box = answerer.Seen().back();
        QCOMPARE(box.title, QStringLiteral("Information"));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        // The text is the help text decoded from code page 950, so a change in either decoding or
        // text fails here.
        QCOMPARE(box.text, QString::fromStdString(platform::DecodeCp950(kHelpTextBig5)));
        QVERIFY(box.text.startsWith(QStringLiteral("XYZ軸旋轉：按下X,Y,Z 鍵\n\n隱藏衛星")));
        QVERIFY(box.text.endsWith(QStringLiteral("升降速度：按下N,M 鍵")));
        // Time for a second activation to show, if closing the box made one.
        QTest::qWait(200);
        // Only the start-up activation: closing the help box did not raise FormActivate again.
        QCOMPARE(std::count(events.begin(), events.end(), "FormActivate"), 1);
    }

    void closeQueryNoKeepsRunning_data()
    {
        QTest::addColumn<QString>("how");
        // Row "No" closes through Close() and answers No; row "Esc" presses Esc on the form and
        // closes the box with Esc, its escape button.
        QTest::newRow("close(), No") << "No";
        QTest::newRow("Esc key, Esc in the box") << "Esc";
    }

    void closeQueryNoKeepsRunning()
    {
        QFETCH(QString, how);
        BoxAnswerer answerer;
        std::vector<std::string> events;
        auto form = StartForm(answerer, &events);
        if (how == "No") {
            answerer.Queue({QStringLiteral("&No"), 0, {}});
            form->Close();
        } else {
            answerer.Queue({{}, Qt::Key_Escape, {}});
            QTest::keyClick(W(*form), Qt::Key_Escape);
            // The key press rewrote the panels all the same.
            QCOMPARE(PanelText(*form, 0), QStringLiteral("Rx=0"));
        }
        QVERIFY(answerer.AllAnswered());
        const auto& box = answerer.Seen().back();
        QCOMPARE(box.title, QStringLiteral("Confirm"));
        QCOMPARE(box.text, QStringLiteral("Are you sure to exit?"));
        QCOMPARE(box.icon, QMessageBox::Question);
        // Yes is the default for Enter and No the escape button, which is why Esc in the box means
        // No.
        QCOMPARE(box.buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
        QCOMPARE(box.defaultButton, QStringLiteral("&Yes"));
        QCOMPARE(box.escapeButton, QStringLiteral("&No"));
        QVERIFY(W(*form)->isVisible());
        const float angle = form->FAngle;
        // The angle changing within 1 s shows the timer still runs after the refusal.
        QVERIFY(QTest::qWaitFor([&] { return form->FAngle != angle; }, 1000));
        // No second activation after the box closed.
        QCOMPARE(std::count(events.begin(), events.end(), "FormActivate"), 1);
    }

    void closeRequestWhileABoxIsOpen_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("exit question") << "exit";
        QTest::newRow("help box") << "help";
    }

    // The window manager's close request, sent while a box is open, closes
    // nothing: the open box is the answer. Esc then still asks.
    void closeRequestWhileABoxIsOpen()
    {
        QFETCH(QString, box);
        BoxAnswerer answerer;
        std::vector<std::string> events;
        auto form = StartForm(answerer, &events);
        // The native window id is what wmctrl and xwininfo address.
        const QString window = QString::number(W(*form)->winId());
        const auto closeFromWindowManager = [&] {
            // -i makes wmctrl read the argument as a window id; -c asks the window to close, as
            // the close button would.
            gui_support::RunTool("wmctrl", {"-i", "-c", window});
            // The callback runs while the box is open; the wait lets the request arrive and be
            // handled before the box is answered.
            QTest::qWait(500);
        };
        // The close request is sent from inside the answer, while the exit question or the help
        // box is open.
        answerer.Queue({box == "exit" ? QStringLiteral("&No") : QStringLiteral("OK"), 0, closeFromWindowManager});
        if (box == "exit")
            QTest::keyClick(W(*form), Qt::Key_Escape);
        else
            form->Help1->Click();
        QVERIFY(QTest::qWaitFor([&] { return answerer.AllAnswered(); }, kSettleMs));
        // A further wait, so a box raised late by the close request would show as an open modal
        // widget.
        QTest::qWait(500);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // With the exit question, one FormCloseQuery comes from the Esc; with the help box, none.
        // The close request added none in either case.
        QCOMPARE(std::count(events.begin(), events.end(), "FormCloseQuery"), box == "exit" ? 1 : 0);
        QVERIFY(W(*form)->isVisible());
        // xwininfo finds the native window, so it still exists.
        QVERIFY(!gui_support::RunTool("xwininfo", {"-id", window}).isEmpty());
        const float angle = form->FAngle;
        QVERIFY(QTest::qWaitFor([&] { return form->FAngle != angle; }, 1000));

        // The same exit question comes again after the ignored close request.
        answerer.Queue({QStringLiteral("&No"), 0, {}});
        QTest::keyClick(W(*form), Qt::Key_Escape);
        QVERIFY(answerer.AllAnswered());
        QCOMPARE(answerer.Seen().back().text, QStringLiteral("Are you sure to exit?"));
        QVERIFY(W(*form)->isVisible());
    }

    void closeAnswerWaitsForTheQuestion_data()
    {
        QTest::addColumn<bool>("duringStateChange");
        QTest::newRow("the exit question open") << false;
        QTest::newRow("a window-state change waited for") << true;
    }

    // A close whose answer is waited for (the session's end) gets the user's
    // answer to the question open or held, not a refusal at once.
    void closeAnswerWaitsForTheQuestion()
    {
        QFETCH(bool, duringStateChange);
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        std::vector<bool> answers;
        bool answeredAtOnce = true;
        // Close takes a callback for the answer; answeredAtOnce records whether it was called
        // before Close returned.
        const auto close = [&] {
            form->Close([&](bool canClose) { answers.push_back(canClose); });
            answeredAtOnce = !answers.empty();
        };
        if (duringStateChange) {
            answerer.Queue({QStringLiteral("&No"), 0, {}});
            // Runs inside the wait for the window manager's answer.
            QTimer::singleShot(0, W(*form), close);
            form->N1->Click();
            QVERIFY(FullScreenMode);
            QVERIFY(QTest::qWaitFor([&] { return answerer.AllAnswered(); }, kSettleMs));
        } else {
            // Here Close is called from inside the answer, while the exit question Esc raised is
            // still open.
            answerer.Queue({QStringLiteral("&No"), 0, close});
            QTest::keyClick(W(*form), Qt::Key_Escape);
            QVERIFY(answerer.AllAnswered());
        }
        // The answer was not given synchronously: it waited for the question.
        QVERIFY(!answeredAtOnce);
        // A single answer, false, taken from the No in the box.
        QCOMPARE(answers, std::vector<bool>{false});
        QCOMPARE(answerer.Seen().back().text, QStringLiteral("Are you sure to exit?"));
        // No second question was raised for the close; it took the answer of the one open or held.
        QCOMPARE(answerer.Seen().size(), std::size_t(2)); // the cursor box, then one question
        QVERIFY(W(*form)->isVisible());
        // Full screen was entered in that row, so it is left to give the next test a normal
        // window.
        if (duringStateChange) QTest::keyClick(W(*form), Qt::Key_Escape); // back from full screen
    }

    void activateRunsOnceAcrossWindows()
    {
        BoxAnswerer answerer;
        std::vector<std::string> events;
        auto form = StartForm(answerer, &events);
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        // A real activation of another window, then back, before counting.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        W(*form)->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(W(*form)));
        // Regaining activation does not run the form's activation handling a second time.
        QCOMPARE(std::count(events.begin(), events.end(), "FormActivate"), 1);
    }

    void realKeysAfterClickingTheScene()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        // A real click on the scene, then real keys.
        ClickScene(*form);
        // Real keystrokes, 30 ms apart, to the focused scene.
        gui_support::RunTool("xdotool", {"type", "--delay", "30", "mMzS"});
        // Panel 6 is waited for, then the others are read; the expected texts are these keys'
        // effect on the panels.
        QVERIFY(QTest::qWaitFor([&] { return PanelText(*form, 6) == "Scale=120%"; }, kSettleMs));
        QCOMPARE(PanelText(*form, 4), QStringLiteral("dAngle=25"));
        QCOMPARE(PanelText(*form, 2), QStringLiteral("Rz=1"));
        QCOMPARE(PanelText(*form, 3).left(6), QStringLiteral("Angle="));

        // Space pauses the clock; a second space resumes it. Ctrl+Space
        // types a space too.
        for (const QString space : {"space", "ctrl+space"}) {
            gui_support::RunTool("xdotool", {"key", space});
            // The wait is on the Timer itself, since the key arrives through the X server.
            QVERIFY2(QTest::qWaitFor([&] { return !form->Timer->Enabled(); }, kSettleMs), qPrintable(space));
            const float paused = form->FAngle;
            QTest::qWait(200);
            // Over 200 ms, about six 33 ms ticks, the angle stays still.
            QCOMPARE(form->FAngle, paused);
            gui_support::RunTool("xdotool", {"key", space});
            // The same key again resumes the clock: the angle moves.
            QVERIFY(QTest::qWaitFor([&] { return form->FAngle != paused; }, kSettleMs));
        }

        // Keys that type nothing do not reach the form; Alt+H opens the menu.
        form->StatusBar1->SetPanelText(0, "marker");
        // Arrows, Shift alone and function keys give no character, so the handler that rewrites
        // panel 0 never runs.
        gui_support::RunTool("xdotool", {"key", "Left", "shift", "F5"});
        QTest::qWait(200);
        QCOMPARE(PanelText(*form, 0), QStringLiteral("marker"));

        // The panels are what a screen reader reads, under the status bar.
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(WidgetOf(*form->StatusBar1));
        QVERIFY(bar);
        QCOMPARE(bar->role(), QAccessible::StatusBar);
        QCOMPARE(bar->childCount(), 7);
        QCOMPARE(bar->child(6)->text(QAccessible::Name), QStringLiteral("Scale=120%"));
        QCOMPARE(bar->child(2)->text(QAccessible::Name), QStringLiteral("Rz=1"));
        QCOMPARE(bar->child(3)->role(), QAccessible::StaticText);
        // indexOfChild and parent agree with child, so a screen reader can walk the tree both
        // ways.
        QCOMPARE(bar->indexOfChild(bar->child(5)), 5);
        QCOMPARE(bar->child(4)->parent(), bar);
        // The scene has a name and a description.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(W(*form));
        bool sceneFound = false;
        // The scene is looked up by name among the window's children, since its index is not
        // fixed.
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* client = window->child(i);
            if (client->text(QAccessible::Name) != QStringLiteral("OpenGL scene")) continue;
            sceneFound = true;
            QVERIFY(client->text(QAccessible::Description).contains("diamond ring"));
        }
        QVERIFY(sceneFound);
    }

    void escLeavesFullScreenThenAsks()
    {
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        form->N1->Click();
        QVERIFY(FullScreenMode);
        QWindow* surface = platform::testing::SurfaceOf(*form->FDC);
        // Esc is sent only once the surface shows and the form has the keys.
        QVERIFY(QTest::qWaitFor([&] { return surface->isExposed() && HasFocus(*form); }, kSettleMs));
        gui_support::RunTool("xdotool", {"key", "Escape"});
        // The first Esc leaves full screen.
        QVERIFY(QTest::qWaitFor([&] { return !FullScreenMode; }, kSettleMs));
        // Still one box: leaving full screen asks nothing.
        QCOMPARE(answerer.Seen().size(), std::size_t(1)); // only the cursor box so far
        QVERIFY(QTest::qWaitFor([&] { return Settled(*form) && HasFocus(*form); }, kSettleMs));
        // A ViewState copy of the form's values, to show that the second Esc changes none of them.
        const ViewState before = *form;
        answerer.Queue({QStringLiteral("&No"), 0, {}});
        // The second Esc, in the normal window, asks to exit.
        gui_support::RunTool("xdotool", {"key", "Escape"});
        QVERIFY(QTest::qWaitFor([&] { return answerer.AllAnswered(); }, kSettleMs));
        QCOMPARE(answerer.Seen().back().text, QStringLiteral("Are you sure to exit?"));
        QVERIFY(W(*form)->isVisible());
        QCOMPARE(form->FDepth, before.FDepth);
        QCOMPARE(form->FAngleStep, before.FAngleStep);
        // The timer goes on after the No.
        QVERIFY(form->Timer->Enabled());
    }

    void boxInFullScreenGivesTheSceneBack_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("help box") << "help";
        // Row "help" opens help from the keyboard; row "close" sends the window manager's close by
        // title and answers the exit question No.
        QTest::newRow("window manager's close, No") << "close";
    }

    // A window manager raises the form's frame as a closed box gives the
    // activation back; the picture must come above it again.
    void boxInFullScreenGivesTheSceneBack()
    {
        QFETCH(QString, box);
        BoxAnswerer answerer;
        auto form = StartForm(answerer);
        form->N1->Click();
        QVERIFY(FullScreenMode);
        QWindow* surface = platform::testing::SurfaceOf(*form->FDC);
        QVERIFY(QTest::qWaitFor([&] { return surface->isExposed() && HasFocus(*form); }, kSettleMs));

        if (box == "help") {
            // The 300 ms wait keeps the box open long enough for the window manager to restack
            // under it.
            answerer.Queue({QStringLiteral("OK"), 0, [] { QTest::qWait(300); }});
            gui_support::RunTool("xdotool", {"key", "alt+h", "c"});
        } else {
            answerer.Queue({QStringLiteral("&No"), 0, [] { QTest::qWait(300); }});
            // Without -i, wmctrl finds the window by its title, the form's caption.
            gui_support::RunTool("wmctrl", {"-c", "OpenGL Cube Demo 4"});
        }
        QVERIFY(QTest::qWaitFor([&] { return answerer.AllAnswered(); }, kSettleMs));
        QVERIFY(QTest::qWaitFor([&] { return HasFocus(*form); }, kSettleMs));
        // Answering the box does not leave full screen.
        QVERIFY(FullScreenMode);

        // The scene's middle, where the form's frozen client area would be.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // A 300 by 300 square at the screen centre, inside the area the form's client would cover.
        const QRect middle(screen.center() - QPoint(150, 150), QSize(300, 300));
        const auto grab = [&] {
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, middle.x(), middle.y(), middle.width(), middle.height())
                .toImage();
        };
        QTest::qWait(500); // the window manager's restacking has settled
        const QImage first = grab();
        // The scene turns, so within 2 s the grabbed square has to change; an unchanged one means
        // the form's frame stays above it.
        QVERIFY2(QTest::qWaitFor([&] { return grab() != first; }, 2000), "the scene stays frozen");

        // Keys still reach the form: Esc leaves full screen.
        gui_support::RunTool("xdotool", {"key", "Escape"});
        // Esc still leaves full screen, so the keys still reach the form.
        QVERIFY(QTest::qWaitFor([&] { return !FullScreenMode; }, kSettleMs));
    }

    void goesOnWhileTheCursorFileStalls_data()
    {
        QTest::addColumn<StallingFs::Hold>("hold");
        // Read holds the file's content, Lookup holds finding the name; both are covered.
        QTest::newRow("read stalls") << StallingFs::Hold::Read;
        QTest::newRow("lookup stalls") << StallingFs::Hold::Lookup;
    }

    // A cursor file on a file system that stalls: the clock and paints go
    // on while it is read, and after the limit the cursor counts as not
    // loaded, though the file would come later.
    void goesOnWhileTheCursorFileStalls()
    {
        QFETCH(StallingFs::Hold, hold);
        using namespace ani_fixtures;
        QTemporaryDir dir;
        // The stalling file system is mounted below a temporary directory that is removed with the
        // test.
        const QString mount = dir.filePath(QStringLiteral("mnt"));
        QVERIFY(QDir().mkpath(mount));
        const QByteArray valid = AniFile({.frames = {CursorFile(DibImage(Filled(32, 0xFFFF0000), 32))}});
        // The file system holds the request for 8 s, longer than the form's 2 s limit in the
        // expected error line.
        StallingFs fs(hold, valid, std::chrono::seconds(8));
        QString why;
        // The test is skipped when this machine cannot mount the stalling file system.
        if (!fs.Mount(mount, &why)) QSKIP(qPrintable(why));
        const QString path = mount + QLatin1Char('/') + QLatin1String(StallingFs::kFileName);

        BoxAnswerer answerer;
        std::vector<std::string> events;
        std::vector<std::string> eventsAtBox;
        bool boxWhileHeld = false;
        // The box callback records whether the file system was still holding, and the events up to
        // then.
        answerer.Queue({QStringLiteral("OK"), 0, [&] {
                            boxWhileHeld = fs.Holding();
                            eventsAtBox = events;
                        }});
        ResetRunState();
        TfrmOPGLRC::CursorFile = path.toStdString();
        int paintsWhileHeld = 0;
        // Capture starts before the form is built, so the form's error line about the cursor file
        // is in it.
        CapturedStderr errors;
        auto form = std::make_unique<TfrmOPGLRC>();
        gui_support::TraceFormEvents(*form, [&](std::string_view e) {
            events.emplace_back(e);
            // Paints counted only while the request is held, which shows painting goes on during
            // the wait.
            if (e == "Paint" && fs.Holding()) ++paintsWhileHeld;
        });
        QStringList anglesWhileHeld;
        // Recorded before showing, so the key sent during the wait can be shown to change nothing.
        const auto angleStep = form->FAngleStep;
        auto tick = form->Timer->OnTimer;
        form->Timer->OnTimer = [&, tick] {
            tick();
            // Entries are only made while the file system holds, so they show the clock running
            // during the load.
            if (!fs.Holding()) return;
            anglesWhileHeld << PanelText(*form, 3);
            // A key typed meanwhile is not taken, as under a box.
            if (anglesWhileHeld.size() == 3) gui_support::RunTool("xdotool", {"key", "r"});
        };
        form->Show();
        // 15 s covers the 2 s limit and the box with room to spare.
        const bool started = QTest::qWaitFor([&] { return ViewWidth != 0 && answerer.AllAnswered(); }, 15000);
        // Lines is read at once, before any check can fail, and filtered to the form's own cursor
        // messages.
        const QStringList lines = errors.Lines().filter(QStringLiteral("cubedemo4: cursor file"));
        // The file system really held a request, so the run did stall.
        QVERIFY(fs.Held());
        QVERIFY2(started, "no cursor box and no size notification");

        // Ticks and paints ran while the file system held the request, and
        // the box came before it let go.
        QVERIFY2(anglesWhileHeld.size() >= 2, qPrintable(anglesWhileHeld.join(' ')));
        // Different first and last texts show the angle panel moved during the stall.
        QVERIFY(anglesWhileHeld.first() != anglesWhileHeld.last()); // the panel moved
        QVERIFY(paintsWhileHeld >= 1);
        // The box came while the file system still held, so the 2 s limit, not the file's arrival,
        // ended the wait.
        QVERIFY(boxWhileHeld);
        QCOMPARE(answerer.Seen().size(), std::size_t(1));
        QCOMPARE(answerer.Seen()[0].text, QStringLiteral("Cursor not loaded"));
        // The file would come later, but the cursor stays unregistered.
        QVERIFY(!platform::IsCursorRegistered(1));
        QCOMPARE(form->FAngleStep, angleStep);
        // One line, naming the path, the reason and the 2 s limit.
        QCOMPARE(lines,
                 QStringList{"cubedemo4: cursor file " + path + " not loaded: cannot be read: timed out after 2 s"});

        // The order stays: one activation, and no size notification before
        // the box.
        QVERIFY(events.size() >= 2);
        QCOMPARE(events[0], std::string("FormActivate"));
        QCOMPARE(std::count(events.begin(), events.end(), "FormActivate"), 1);
        // Events up to the box had no resize, as with the missing file.
        QCOMPARE(std::count(eventsAtBox.begin(), eventsAtBox.end(), "FormResize"), 0);
        QVERIFY(std::count(events.begin(), events.end(), "FormResize") >= 1);
    }

    // Keys typed while the cursor file is waited for are taken once it is
    // read, every one and in their order, as behind a load that blocks.
    void keysTypedWhileTheCursorFileStallsFollowIt()
    {
        using namespace ani_fixtures;
        QTemporaryDir dir;
        const QString mount = dir.filePath(QStringLiteral("mnt"));
        QVERIFY(QDir().mkpath(mount));
        // Holds the read for up to 8 s; this test lets it go itself at the eighth held tick.
        StallingFs fs(StallingFs::Hold::Read, AniFile({.frames = {CursorFile(DibImage(Filled(32, 0xFFFF0000), 32))}}),
                      std::chrono::seconds(8));
        QString why;
        if (!fs.Mount(mount, &why)) QSKIP(qPrintable(why));

        ResetRunState();
        TfrmOPGLRC::CursorFile = (mount + QLatin1Char('/') + QLatin1String(StallingFs::kFileName)).toStdString();
        auto form = std::make_unique<TfrmOPGLRC>();
        std::string taken;
        bool takenWhileHeld = false;
        // The form's own handler is kept and called after recording, so keys still do what they
        // always do.
        form->OnKeyPress = [&, inner = form->OnKeyPress](char key) {
            taken += key;
            // Sticky: any key taken while the read is held sets it for the rest of the test.
            takenWhileHeld = takenWhileHeld || fs.Holding();
            inner(key);
        };
        // Typed well into the wait, the read let go a few ticks later.
        int heldTicks = 0;
        auto tick = form->Timer->OnTimer;
        form->Timer->OnTimer = [&, tick] {
            tick();
            if (!fs.Holding()) return;
            ++heldTicks;
            // Six characters typed 20 ms apart, starting at the third held tick, well before the
            // release at the eighth.
            if (heldTicks == 3) gui_support::RunTool("xdotool", {"type", "--delay", "20", "xrzyhx"});
            // Release lets the read finish early, so the cursor loads rather than timing out.
            if (heldTicks == 8) fs.Release();
        };
        form->Show();
        // Cursor 1 is registered, so the load succeeded after the release.
        QVERIFY2(QTest::qWaitFor([&] { return platform::IsCursorRegistered(1); }, 15000), "the cursor was not loaded");
        QVERIFY(QTest::qWaitFor([&] { return taken.size() >= 6; }, kSettleMs));
        // All six keys, in the order typed.
        QCOMPARE(taken, std::string("xrzyhx"));
        // None were taken during the stall.
        QVERIFY(!takenWhileHeld);
        QVERIFY(heldTicks >= 8);
        // The form is destroyed and the loaded cursor dropped, so the registration does not carry
        // into the next test.
        form.reset();
        platform::DestroyCursors();
    }

    void validCursorFileAnimates()
    {
        using namespace ani_fixtures;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("spin.ani"));
        AniLayout layout;
        // Two 32-pixel frames of different colours with the hot spot at (3, 4).
        layout.frames = {CursorFile(DibImage(Filled(32, 0xFFFF0000), 32, {3, 4})),
                         CursorFile(DibImage(Filled(32, 0xFF00FF00), 32, {3, 4}))};
        // The display rate is in 1/60 s units, so 3 gives the 50 ms the existing comment states.
        layout.displayRate = 3; // 50 ms a frame
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(AniFile(layout));
        file.close();

        BoxAnswerer answerer;
        std::vector<std::string> events;
        // A valid path: StartForm queues no answer for a failure box.
        auto form = StartForm(answerer, &events, path.toStdString());
        QVERIFY(answerer.Seen().empty()); // no failure box
        // With nothing delaying it, the first size notification already has
        // the outer size asked for.
        QVERIFY(!resizeSizes_.empty());
        // Every recorded size notification saw 546 by 427, the first included.
        for (const QSize& size : resizeSizes_) QCOMPARE(size, QSize(546, 427));
        QCOMPARE(ViewWidth, 546);
        QCOMPARE(ViewHeight, 427);
        QVERIFY(platform::IsCursorRegistered(1));
        // The animated cursor is set on the form's client surface.
        QWindow* surface = platform::testing::ClientSurfaceOf(*form);
        QCOMPARE(surface->cursor().shape(), Qt::BitmapCursor);
        // The hot spot scales with the default cursor size divided by 32, integer division: a
        // default size of 64 gives (6, 8).
        QCOMPARE(surface->cursor().hotSpot(), QPoint(3, 4) * (platform::DefaultCursorSize() / 32));
        const qint64 first = surface->cursor().pixmap().cacheKey();
        // A new pixmap cache key within 2 s shows the frames change on the surface.
        QVERIFY(QTest::qWaitFor([&] { return surface->cursor().pixmap().cacheKey() != first; }, 2000));
        // The status bar keeps the standard arrow.
        QCOMPARE(WidgetOf(*form->StatusBar1)->cursor().shape(), Qt::ArrowCursor);
    }
};

// Creates the application and runs each private slot as a test, _data slots feeding their rows;
// the .moc include is needed for the Q_OBJECT class defined in this file.
QTEST_MAIN(TestForm)
#include "test_form.moc"
