// SPDX-License-Identifier: MIT
// LD_PRELOAD shim: after each glXSwapBuffers / eglSwapBuffers returns, appends
// the CLOCK_MONOTONIC time in nanoseconds as one line to the file named by
// SWAP_STAMPS. With SWAP_VISIBLE set it also writes there, once, the time of
// the first glXSwapBuffers made while its window is viewable (mapped, and all
// its ancestors too), asked before each swap through a second X connection of
// its own. Without either variable it only passes the calls on.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static int stampFd = -2;

static long long NowNs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void WriteStamp(int fd, long long ns)
{
    char line[32];
    const int n = snprintf(line, sizeof line, "%lld\n", ns);
    if (write(fd, line, (size_t)n) != n) {}
}

static void Stamp(void)
{
    if (stampFd == -2) {
        const char* path = getenv("SWAP_STAMPS");
        stampFd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    if (stampFd >= 0) WriteStamp(stampFd, NowNs());
}

// 1 when drawable is a viewable window, 0 when not (or not a window).
static int Viewable(unsigned long drawable)
{
    static xcb_connection_t* second;
    if (!second) {
        second = xcb_connect(NULL, NULL);
        if (xcb_connection_has_error(second)) return 0;
    }
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(second, xcb_get_window_attributes(second, (xcb_window_t)drawable), NULL);
    const int viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return viewable;
}

void glXSwapBuffers(void* display, unsigned long drawable)
{
    static void (*real)(void*, unsigned long);
    static int visibleDone;
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "glXSwapBuffers");
    const char* visiblePath = visibleDone ? NULL : getenv("SWAP_VISIBLE");
    const int visible = visiblePath && Viewable(drawable);
    if (real) real(display, drawable);
    Stamp();
    if (visible) {
        visibleDone = 1;
        const int fd = open(visiblePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            WriteStamp(fd, NowNs());
            close(fd);
        }
    } else if (!visiblePath) {
        visibleDone = 1;
    }
}

unsigned eglSwapBuffers(void* display, void* surface)
{
    static unsigned (*real)(void*, void*);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "eglSwapBuffers");
    const unsigned ok = real ? real(display, surface) : 0;
    Stamp();
    return ok;
}
