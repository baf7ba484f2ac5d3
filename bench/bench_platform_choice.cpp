// SPDX-License-Identifier: MIT
// Start-up cost of the probe for GL on the Wayland compositor (the one
// WAYLAND_DISPLAY names): connecting, EGL on the connection, a context, and
// all of it torn down. "first" is the first probe of a fresh process (what
// the program's start pays: the EGL driver is loaded then), "again" a
// second probe in the same process.
//
//   bench_platform_choice [runs]      (default 15; times are the median)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/window_system.h"

namespace {

constexpr long kMaxRuns = 1000;

double Probe(bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    const auto problem = platform::window_system::NativeWaylandProblem();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (problem) std::fprintf(stderr, "bench_platform_choice: %s\n", problem->c_str());
    ok = !problem;
    return took.count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 15;
    if (runs < 1 || runs > kMaxRuns) {
        std::fprintf(stderr, "bench_platform_choice: runs must be 1 to %ld\n", kMaxRuns);
        return 2;
    }
    if (!std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "bench_platform_choice: WAYLAND_DISPLAY is not set\n");
        return 2;
    }
    std::vector<double> first, again;
    for (long run = 0; run < runs; ++run) {
        int fds[2];
        if (::pipe(fds) != 0) return 1;
        const pid_t child = ::fork();
        if (child < 0) return 1;
        if (child == 0) {
            ::close(fds[0]);
            bool ok = false;
            const double times[2] = {Probe(ok), Probe(ok)};
            const bool written = ::write(fds[1], times, sizeof times) == sizeof times;
            ::_exit(ok && written ? 0 : 1);
        }
        ::close(fds[1]);
        double times[2] = {};
        const bool read = ::read(fds[0], times, sizeof times) == sizeof times;
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
        first.push_back(times[0]);
        again.push_back(times[1]);
    }
    std::printf("probe first %.2f ms, again %.2f ms (median of %ld)\n", Median(first), Median(again), runs);
    return 0;
}
