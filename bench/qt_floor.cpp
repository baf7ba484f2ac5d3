// SPDX-License-Identifier: MIT
// The least Qt can do for the program's frames: one QWindow with a
// QOpenGLContext (compatibility profile, double-buffered, 24-bit depth),
// the same frames at the same 33 ms precise timer, with the environment
// defaults the program sets for itself. No widgets, no text, no menu.
//
//   qt_floor [SECONDS]     (default: until killed)

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#include "anim/clock.h"
#include "anim/view_state.h"
#include "render/context/real_gl.h"
#include "render/gl_state.h"
#include "render/projection.h"
#include "render/scene.h"

namespace {

// The form's client area under its menu bar, and its outer size as the viewport.
constexpr int Width = 544;
constexpr int Height = 383;
constexpr int ViewportWidth = 546;
constexpr int ViewportHeight = 427;

bool ParseSeconds(int argc, char** argv, double& seconds)
{
    seconds = 0;
    if (argc < 2) return true;
    char* end = nullptr;
    seconds = std::strtod(argv[1], &end);
    return argc == 2 && end != argv[1] && *end == '\0' && seconds > 0 && seconds <= 86400;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 0;
    if (!ParseSeconds(argc, argv, seconds)) {
        std::fprintf(stderr, "usage: qt_floor [seconds], seconds from 0 to 86400\n");
        return 2;
    }
    // The program's own defaults.
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("QT_XCB_NO_MITSHM", "1", 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    QGuiApplication app(argc, argv);

    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(24);
    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(format);
    window.setTitle(QStringLiteral("qt_floor"));
    window.resize(Width, Height);
    window.create();
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create() || !context.makeCurrent(&window)) {
        std::fprintf(stderr, "qt_floor: no OpenGL context on a %dx%d window\n", Width, Height);
        return 1;
    }
    RealGl gl;
    InitGLState(gl);
    ViewWidth = ViewportWidth;
    ViewHeight = ViewportHeight;
    ApplyProjection(gl);
    ViewState view;
    AssignViewStateDefaults(view);
    window.show();

    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        AdvanceAngle(view);
        if (!window.isExposed()) return;
        context.makeCurrent(&window);
        DrawFrame(gl, view);
        context.swapBuffers(&window);
    });
    timer.start(33);
    if (seconds > 0) QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
    return app.exec();
}
