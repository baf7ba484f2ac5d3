// SPDX-License-Identifier: MIT
// Preloaded into a build made with -finstrument-functions: writes each
// function entry ("E OFFSET") and exit ("X OFFSET") to $CALL_TRACE, offsets
// from the executable's load address, so addr2line can name them.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static FILE* out;
static unsigned long base;
static int state; // 0 not yet, 1 tracing, -1 off

__attribute__((no_instrument_function)) static int Start(void* fn)
{
    const char* path = getenv("CALL_TRACE");
    Dl_info info;
    state = -1;
    if (!path || !dladdr(fn, &info) || !(out = fopen(path, "w"))) return state;
    base = (unsigned long)info.dli_fbase;
    return state = 1;
}

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* fn, void* site)
{
    (void)site;
    if (state == 0) Start(fn);
    if (state > 0) fprintf(out, "E %lx\n", (unsigned long)fn - base);
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* fn, void* site)
{
    (void)site;
    if (state > 0) fprintf(out, "X %lx\n", (unsigned long)fn - base);
}
