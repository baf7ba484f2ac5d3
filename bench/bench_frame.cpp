// SPDX-License-Identifier: MIT
// Frames per second of DrawFrame through real GL in a hidden window,
// and how many GL calls one frame makes.
//
//   bench_frame [frames]      (default 300; run with LIBGL_ALWAYS_SOFTWARE=1
//                              on a display for Mesa's llvmpipe)

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "anim/view_state.h"
#include "render/context/real_gl.h"
#include "render/gl_state.h"
#include "render/projection.h"
#include "render/scene.h"
#include "support/default_view.h"
#include "support/recording_gl.h"

namespace {

// Upper bound on the frame count the command line may ask for.
constexpr long MaxFrames = 1'000'000;

// Leaves frames at 300 when no argument is given; otherwise it rejects a second argument, an empty
// or partly numeric one such as "12x" (end stops at 'x'), and any count outside 1 to MaxFrames.
bool ParseFrames(int argc, char** argv, long& frames)
{
    frames = 300;
    if (argc < 2) return true;
    char* end = nullptr;
    frames = std::strtol(argv[1], &end, 10);
    return argc == 2 && end != argv[1] && *end == '\0' && frames > 0 && frames <= MaxFrames;
}

// Draws one frame into a recording GL instead of the real one and returns how many calls it
// logged, with the satellite switched on or off in the default view.
std::size_t CallsPerFrame(bool satellite)
{
    testgl::RecordingGl recorder;
    ViewState view = DefaultView();
    view.FShowSatellite = satellite;
    DrawFrame(recorder, view);
    return recorder.Calls().size();
}

} // namespace

int main(int argc, char** argv)
{
    long frames = 0;
    if (!ParseFrames(argc, argv, frames)) {
        std::fprintf(stderr, "usage: bench_frame [frames], frames from 1 to %ld\n", MaxFrames);
        return 2;
    }

    QGuiApplication app(argc, argv);
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    QWindow window; // never shown
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(format);
    window.resize(546, 427);
    // Creates the native surface without showing it, so the context below can be made current on
    // it.
    window.create();
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create() || !context.makeCurrent(&window)) {
        std::fprintf(stderr, "bench_frame: no compatibility-profile OpenGL context on a 546x427 window\n");
        return 1;
    }

    // GL state and projection are set up only once a context is current, and the projection is
    // applied after ViewWidth and ViewHeight are set to the window's size.
    RealGl gl;
    InitGLState(gl);
    ViewWidth = 546;
    ViewHeight = 427;
    ApplyProjection(gl);

    ViewState view = DefaultView();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) {
        view.FAngle += view.FAngleStep;
        // Wraps the angle back to 0 at plus or minus 360 degrees, so it stays in range however
        // many frames run.
        if (view.FAngle >= 360.0f || view.FAngle <= -360.0f) view.FAngle = 0.0f;
        DrawFrame(gl, view);
        glFinish(); // nothing is presented, so wait for the drawing itself
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    // Proof that the frames were really drawn, not dropped.
    std::vector<unsigned char> rgba(4u * 546u * 427u);
    // Nothing is swapped, so the last frame is still in the back buffer; a pixel counts as lit if
    // any of red, green or blue is nonzero, and alpha is ignored.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 546, 427, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::size_t lit = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;

    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // For example, 300 frames in 1.5 s prints 200.0 frames/s and 5.000 ms/frame.
    std::printf("frames: %ld in %.3f s, %.1f frames/s, %.3f ms/frame\n", frames, elapsed.count(),
                static_cast<double>(frames) / elapsed.count(), 1000.0 * elapsed.count() / static_cast<double>(frames));
    std::printf("lit pixels in the last frame: %zu of %d\n", lit, 546 * 427);
    // Counted after the timed loop, so the recording is not part of the measured time.
    std::printf("GL calls per frame: %zu with satellite, %zu without\n", CallsPerFrame(true), CallsPerFrame(false));
    context.doneCurrent();
    return 0;
}
