// SPDX-License-Identifier: MIT
// Helpers for bench/compare_frame_cost.sh, all on CLOCK_MONOTONIC:
//   bench_probe exec FILE PROGRAM [ARGS...]  writes "exec NS" to FILE, then execs
//   bench_probe sample PID                   prints "NS TICKS HWM_KB": now, user+sys
//                                            clock ticks of PID, its peak RSS
//   bench_probe ani PATH                     writes a small two-frame animated cursor
//   bench_probe spin                         keeps one core busy until killed
//   bench_probe grid FILE SECONDS WORK_MS    on a 33 ms timerfd grid, does WORK_MS of
//                                            work each tick, appends the time after it
//                                            to FILE: the machine's own pacing floor
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

static long long NowNs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static int Exec(const char* file, char** argv)
{
    FILE* out = fopen(file, "w");
    if (!out) { perror(file); return 1; }
    fprintf(out, "exec %lld\n", NowNs());
    fclose(out);
    execvp(argv[0], argv);
    perror(argv[0]);
    return 127;
}

static int Sample(const char* pid)
{
    const long long now = NowNs();
    char path[64], buf[4096];
    snprintf(path, sizeof path, "/proc/%s/stat", pid);
    FILE* f = fopen(path, "r");
    if (!f || !fgets(buf, sizeof buf, f)) { if (f) fclose(f); return 1; }
    fclose(f);
    // Fields after the command name, which may hold spaces: state is field 3,
    // utime 14, stime 15.
    const char* p = strrchr(buf, ')');
    if (!p) return 1;
    unsigned long long utime = 0, stime = 0;
    if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 1;
    snprintf(path, sizeof path, "/proc/%s/status", pid);
    f = fopen(path, "r");
    long hwm = 0;
    while (f && fgets(buf, sizeof buf, f))
        if (sscanf(buf, "VmHWM: %ld", &hwm) == 1) break;
    if (f) fclose(f);
    printf("%lld %llu %ld\n", now, utime + stime, hwm);
    return 0;
}

static void Put16(FILE* f, unsigned v) { fputc((int)(v & 0xff), f); fputc((int)(v >> 8 & 0xff), f); }
static void Put32(FILE* f, uint32_t v) { Put16(f, v & 0xffff); Put16(f, v >> 16); }

enum { kSide = 32, kDib = 40 + kSide * kSide * 4 + kSide * 4, kCur = 6 + 16 + kDib };

// One .cur file: a 32x32 ARGB arrow-ish wedge, hotspot at the top left.
static void PutCursor(FILE* f, uint32_t colour)
{
    Put16(f, 0); Put16(f, 2); Put16(f, 1);                         // cursor directory, one image
    fputc(kSide, f); fputc(kSide, f); fputc(0, f); fputc(0, f);     // 32x32, no palette
    Put16(f, 0); Put16(f, 0); Put32(f, kDib); Put32(f, 22);         // hotspot, size, offset
    Put32(f, 40); Put32(f, kSide); Put32(f, 2 * kSide);             // BITMAPINFOHEADER
    Put16(f, 1); Put16(f, 32);
    for (int i = 0; i < 6; ++i) Put32(f, 0);
    for (int row = kSide - 1; row >= 0; --row)                      // bottom-up
        for (int x = 0; x < kSide; ++x) Put32(f, x <= row / 2 ? colour : 0);
    for (int i = 0; i < kSide; ++i) Put32(f, 0);                    // AND mask
}

static int Ani(const char* path)
{
    FILE* f = fopen(path, "wb");
    if (!f) { perror(path); return 1; }
    const uint32_t anih = 8 + 36, icon = 8 + kCur, list = 8 + 4 + 2 * icon;
    fputs("RIFF", f); Put32(f, 4 + anih + list); fputs("ACON", f);
    fputs("anih", f); Put32(f, 36);
    const uint32_t header[9] = {36, 2, 2, 0, 0, 0, 0, 10, 1};      // 2 frames, 2 steps, 10 jiffies, icons
    for (int i = 0; i < 9; ++i) Put32(f, header[i]);
    fputs("LIST", f); Put32(f, 4 + 2 * icon); fputs("fram", f);
    fputs("icon", f); Put32(f, kCur); PutCursor(f, 0xff000000u);
    fputs("icon", f); Put32(f, kCur); PutCursor(f, 0xffffffffu);
    return fclose(f) == 0 ? 0 : 1;
}

static int Grid(const char* file, double seconds, double workMs)
{
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (fd < 0) { perror("timerfd_create"); return 1; }
    FILE* out = fopen(file, "w");
    if (!out) { perror(file); close(fd); return 1; }
    const long long start = NowNs();
    fprintf(out, "exec %lld\n", start);
    struct itimerspec grid = {{0, 33000000}, {0, 0}};
    clock_gettime(CLOCK_MONOTONIC, &grid.it_value);
    timerfd_settime(fd, TFD_TIMER_ABSTIME, &grid, NULL);
    // A fixed amount of work, with a frame's memory traffic, sized from the
    // fastest of a few passes: a pause of the virtual CPU delays it as it
    // delays a frame, where a loop bounded by time would end on waking.
    static unsigned char scratch[1 << 20];
    long long fastest = 0;
    for (int pass = 0; pass < 50; ++pass) {
        const long long t0 = NowNs();
        for (size_t i = 0; i < sizeof scratch; i += 64) scratch[i]++;
        const long long took = NowNs() - t0;
        if (fastest == 0 || took < fastest) fastest = took;
    }
    const long passes = fastest > 0 ? (long)(workMs * 1e6 / (double)fastest) + 1 : 1;
    while (NowNs() - start < (long long)(seconds * 1e9)) {
        uint64_t expirations;
        if (read(fd, &expirations, sizeof expirations) != sizeof expirations) break;
        for (long pass = 0; pass < passes; ++pass)
            for (size_t i = 0; i < sizeof scratch; i += 64) scratch[i]++;
        fprintf(out, "%lld\n", NowNs());
    }
    close(fd);
    return fclose(out) == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc >= 4 && strcmp(argv[1], "exec") == 0) return Exec(argv[2], argv + 3);
    if (argc == 3 && strcmp(argv[1], "sample") == 0) return Sample(argv[2]);
    if (argc == 3 && strcmp(argv[1], "ani") == 0) return Ani(argv[2]);
    if (argc == 5 && strcmp(argv[1], "grid") == 0) return Grid(argv[2], atof(argv[3]), atof(argv[4]));
    if (argc == 2 && strcmp(argv[1], "spin") == 0) {
        for (volatile unsigned long n = 0;; ++n) {}
    }
    fprintf(stderr, "usage: bench_probe exec FILE PROGRAM [ARGS] | sample PID | ani PATH | spin | grid FILE SECONDS WORK_MS\n");
    return 2;
}
