// SPDX-License-Identifier: MIT
// LD_PRELOAD shim: after each glXSwapBuffers / eglSwapBuffers returns, appends
// the CLOCK_MONOTONIC time in nanoseconds as one line to the file named by
// SWAP_STAMPS. Without SWAP_STAMPS it only passes the calls on.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static int stampFd = -2;

static void Stamp(void)
{
    if (stampFd == -2) {
        const char* path = getenv("SWAP_STAMPS");
        stampFd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    if (stampFd < 0) return;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char line[32];
    const int n = snprintf(line, sizeof line, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    if (write(stampFd, line, (size_t)n) != n) stampFd = -1;
}

void glXSwapBuffers(void* display, unsigned long drawable)
{
    static void (*real)(void*, unsigned long);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (real) real(display, drawable);
    Stamp();
}

unsigned eglSwapBuffers(void* display, void* surface)
{
    static unsigned (*real)(void*, void*);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "eglSwapBuffers");
    const unsigned ok = real ? real(display, surface) : 0;
    Stamp();
    return ok;
}
