// SPDX-License-Identifier: MIT
// The floor: the program's own frames (render/ and anim/, through the real
// GL seam) on a plain GLX window, paced by a 33 ms timerfd, with no toolkit
// at all. What the program costs above this is the cost of its platform.
//
//   frame_floor [SECONDS]     (default: until killed)

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "anim/clock.h"
#include "anim/view_state.h"
#include "render/context/real_gl.h"
#include "render/gl_state.h"
#include "render/projection.h"
#include "render/scene.h"

namespace {

// As the program draws: a 544x383 surface (the form's client area under its
// menu bar at the form's stored 546x427) with the viewport of the form's
// outer size.
constexpr int Width = 544;
constexpr int Height = 383;
constexpr int ViewportWidth = 546;
constexpr int ViewportHeight = 427;
constexpr long TickNs = 33'000'000;

bool ParseSeconds(int argc, char** argv, double& seconds)
{
    seconds = 0;
    if (argc < 2) return true;
    char* end = nullptr;
    seconds = std::strtod(argv[1], &end);
    return argc == 2 && end != argv[1] && *end == '\0' && seconds > 0 && seconds <= 86400;
}

double Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 0;
    if (!ParseSeconds(argc, argv, seconds)) {
        std::fprintf(stderr, "usage: frame_floor [seconds], seconds from 0 to 86400\n");
        return 2;
    }
    // The program's default too: llvmpipe draws in the calling thread.
    setenv("LP_NUM_THREADS", "0", 0);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "frame_floor: cannot open the X display\n");
        return 1;
    }
    // What the program asks for: RGBA, double-buffered, 24 colour bits, a depth buffer.
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
                        8,        GLX_DEPTH_SIZE,   24,           None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual) {
        std::fprintf(stderr, "frame_floor: no double-buffered RGBA visual with a 24-bit depth buffer\n");
        return 1;
    }
    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    set.event_mask = StructureNotifyMask | ExposureMask;
    const Window window = XCreateWindow(display, root, 0, 0, Width, Height, 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap | CWEventMask, &set);
    XStoreName(display, window, "frame_floor");
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (!context || !glXMakeCurrent(display, window, context)) {
        std::fprintf(stderr, "frame_floor: no GLX context on a %dx%d window\n", Width, Height);
        return 1;
    }
    XMapWindow(display, window);

    RealGl gl;
    InitGLState(gl);
    ViewWidth = ViewportWidth;
    ViewHeight = ViewportHeight;
    ApplyProjection(gl);
    ViewState view;
    AssignViewStateDefaults(view);

    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (timer < 0) {
        std::perror("frame_floor: timerfd_create");
        return 1;
    }
    itimerspec grid{};
    clock_gettime(CLOCK_MONOTONIC, &grid.it_value);
    grid.it_value.tv_nsec += TickNs;
    if (grid.it_value.tv_nsec >= 1'000'000'000L) {
        grid.it_value.tv_nsec -= 1'000'000'000L;
        ++grid.it_value.tv_sec;
    }
    grid.it_interval.tv_nsec = TickNs;
    timerfd_settime(timer, TFD_TIMER_ABSTIME, &grid, nullptr);

    // A tick: clock, frame, swap; X events are read as they come.
    const double start = Now();
    pollfd fds[2] = {{timer, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
    while (seconds == 0 || Now() - start < seconds) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        if (poll(fds, 2, -1) < 0) break;
        if (!(fds[0].revents & POLLIN)) continue;
        std::uint64_t expirations = 0;
        if (read(timer, &expirations, sizeof expirations) != sizeof expirations) break;
        AdvanceAngle(view);
        DrawFrame(gl, view);
        glXSwapBuffers(display, window);
    }
    close(timer);
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFree(visual);
    XCloseDisplay(display);
    return 0;
}
