// SPDX-License-Identifier: MIT
// LD_PRELOAD shim: counts the X round trips (every wait for a reply in
// xcb_wait_for_reply, which Xlib goes through too) from the first GLX
// context made to the first glXSwapBuffers, and writes each one's callers to
// the file named by ROUND_TRIPS, one line per round trip:
//   N symbol <- symbol <- ...
// Nothing is changed for the program.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

static int counting; // 1 from the first GLX call to the first swap
static int done;
static long trips;
static FILE* out;

static void Record(void)
{
    if (!counting || done) return;
    if (!out) {
        const char* path = getenv("ROUND_TRIPS");
        out = path ? fopen(path, "w") : NULL;
        if (!out) return;
    }
    void* frames[24];
    const int n = backtrace(frames, 24);
    fprintf(out, "%ld", ++trips);
    for (int i = 2; i < n; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) && info.dli_sname) {
            fprintf(out, " %s", info.dli_sname);
        } else if (info.dli_fname) {
            const char* base = strrchr(info.dli_fname, '/');
            fprintf(out, " [%s+%#lx]", base ? base + 1 : info.dli_fname,
                    (unsigned long)((uintptr_t)frames[i] - (uintptr_t)info.dli_fbase));
        }
    }
    fputc('\n', out);
    fflush(out);
}

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e)
{
    static void* (*real)(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
    if (!real) real = (void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**))dlsym(RTLD_NEXT, "xcb_wait_for_reply");
    Record();
    return real(c, request, e);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e)
{
    static void* (*real)(xcb_connection_t*, uint64_t, xcb_generic_error_t**);
    if (!real) real = (void* (*)(xcb_connection_t*, uint64_t, xcb_generic_error_t**))dlsym(RTLD_NEXT, "xcb_wait_for_reply64");
    Record();
    return real(c, request, e);
}

#define PASS(ret, name, params, args)                                   \
    ret name params                                                     \
    {                                                                   \
        static ret(*real) params;                                       \
        if (!real) real = (ret(*) params)dlsym(RTLD_NEXT, #name);       \
        counting = 1;                                                   \
        return real args;                                               \
    }

PASS(int, glXQueryExtension, (void* d, int* error, int* event), (d, error, event))
PASS(void*, glXChooseFBConfig, (void* d, int screen, const int* a, int* n), (d, screen, a, n))
PASS(void*, glXCreateContext, (void* d, void* v, void* s, int direct), (d, v, s, direct))
PASS(void*, glXCreateNewContext, (void* d, void* c, int t, void* s, int direct), (d, c, t, s, direct))
PASS(void*, glXCreateContextAttribsARB, (void* d, void* c, void* s, int direct, const int* a), (d, c, s, direct, a))

void glXSwapBuffers(void* display, unsigned long drawable)
{
    static void (*real)(void*, unsigned long);
    if (!real) real = (void (*)(void*, unsigned long))dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (counting) done = 1;
    real(display, drawable);
}
