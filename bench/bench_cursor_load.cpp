// SPDX-License-Identifier: MIT
// Start-up cost of the animated cursor: for the largest files the reader
// accepts (and a few just past its limits), the time to read, parse and
// decode the file ("load"), the time to turn its frames into cursors
// ("player"), and the resident memory both add at their peak over a process
// that loaded the file once before. Each case runs in a process of its own.
//
//   bench_cursor_load [runs]      (default 7; times are the median of the runs)
//
// Needs no display: without QT_QPA_PLATFORM it uses the offscreen platform.

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/qt/cursor_file.h"
#include "platform/qt/cursor_player.h"
#include "support/ani_fixtures.h"

using namespace ani_fixtures;

namespace {

constexpr long kMaxRuns = 1000;

struct Case {
    const char* name;
    int size; // the cursor size asked for
    std::function<QByteArray()> file;
};

// Distinct colours per frame, so no two frames are the same bytes.
QRgb Colour(int i) { return qRgb(i * 37 % 256, i * 101 % 256, 255 - i * 13 % 256); }

std::vector<QByteArray> Frames(int count, int storedSize, bool png)
{
    std::vector<QByteArray> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QImage image = Pattern(storedSize, Colour(i), Colour(i + 1));
        frames.push_back(CursorFile(png ? PngImage(image, {1, 1}) : DibImage(image, 4, {1, 1})));
    }
    return frames;
}

QByteArray Ani(int frames, int storedSize, bool png, std::vector<quint32> sequence = {})
{
    return AniFile({Frames(frames, storedSize, png), std::move(sequence), {}, 3, {}});
}

// The largest square size s with frames * s * s within the pixel budget.
int SizeAtBudget(int frames)
{
    return static_cast<int>(std::sqrt(static_cast<double>(platform::kMaxAniTotalPixels) / frames));
}
int FramesAtBudget(int size)
{
    return static_cast<int>(
        std::min<std::int64_t>(platform::kMaxAniFrames, platform::kMaxAniTotalPixels / (std::int64_t{size} * size)));
}

std::vector<Case> Cases()
{
    const int maxFrames = platform::kMaxAniFrames;
    const int small = std::min(SizeAtBudget(maxFrames), platform::kMaxCursorImageSize);
    const int big = platform::kMaxCursorImageSize;
    const int bigFrames = FramesAtBudget(big);
    std::vector<quint32> steps(static_cast<std::size_t>(platform::kMaxAniSteps));
    for (std::size_t i = 0; i < steps.size(); ++i) steps[i] = static_cast<quint32>(i % 2);
    return {
        {"typical: 16 frames of 32 px, 4 bit", 32, [] { return Ani(16, 32, false); }},
        {"max frames at the budget size, 4 bit DIB", small, [=] { return Ani(maxFrames, small, false); }},
        {"max frames at the budget size, PNG", small, [=] { return Ani(maxFrames, small, true); }},
        {"max frames at 32 px, stored at 32, PNG", 32, [=] { return Ani(maxFrames, 32, true); }},
        {"max frames at 32 px, stored at 256, PNG", 32, [=] { return Ani(maxFrames, big, true); }},
        {"budget frames at 64 px, PNG", 64, [=] { return Ani(FramesAtBudget(64), 64, true); }},
        {"budget frames at 256 px, PNG", big, [=] { return Ani(bigFrames, big, true); }},
        {"budget frames stored at 256, shown at 32, PNG", 32, [=] { return Ani(bigFrames, big, true); }},
        {"budget frames at 256 px, stored at 32, PNG", big, [=] { return Ani(bigFrames, 32, true); }},
        {"one frame over the budget at 256 px", big, [=] { return Ani(bigFrames + 1, big, true); }},
        {"max steps over 2 frames of 32 px", 32, [=] { return Ani(2, 32, false, steps); }},
    };
}

long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

// Makes VmHWM start again from the current resident size (Linux 4.0 on).
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename F>
double Millis(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One case in a process of its own, so its peak memory is its own.
int RunCase(const Case& c, long runs, int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_cursor_load: no temporary directory\n");
        return 1;
    }
    const QByteArray bytes = c.file();
    const QString path = dir.filePath(QStringLiteral("case.ani"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "bench_cursor_load: cannot write %s\n", qPrintable(path));
        return 1;
    }
    out.close();
    const std::int64_t frames = qFromLittleEndian<quint32>(bytes.constData() + 12 + 8 + 4);

    // Warm: the first run would also count loading the PNG plugin and the like.
    {
        const platform::AniLoadResult warm = platform::ReadAnimatedCursor(path, c.size);
    }
    const long before = StatusKb("VmRSS");
    const bool peakKnown = ResetPeak();
    std::vector<double> load, player;
    for (long r = 0; r < runs; ++r) {
        platform::AniLoadResult result;
        load.push_back(Millis([&] { result = platform::ReadAnimatedCursor(path, c.size); }));
        if (!result) {
            if (r + 1 == runs) {
                std::printf("%-46s %5d %6lld %8.0f  %-10s %9.1f %9s %9s\n", c.name, c.size,
                            static_cast<long long>(frames), static_cast<double>(bytes.size()) / 1024.0,
                            platform::AniErrorName(result.error), Median(load), "-", "-");
                std::printf("    %s\n", qPrintable(QString::fromStdString(platform::DescribeAniError(result))));
            }
            continue;
        }
        std::unique_ptr<platform::qt::AnimatedCursor> cursor;
        player.push_back(Millis([&] { cursor = std::make_unique<platform::qt::AnimatedCursor>(*result.cursor); }));
        if (r + 1 == runs) {
            // Data and player both held: what the program holds after start-up.
            const double peak = peakKnown ? static_cast<double>(StatusKb("VmHWM") - before) / 1024.0 : -1.0;
            std::printf("%-46s %5d %6lld %8.0f  %-10s %9.1f %9.1f %9.1f\n", c.name, c.size,
                        static_cast<long long>(frames), static_cast<double>(bytes.size()) / 1024.0, "accepted",
                        Median(load), Median(player), peak);
        }
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    long runs = 7;
    if (argc > 2 || (argc == 2 && ((runs = std::strtol(argv[1], nullptr, 10)) < 1 || runs > kMaxRuns))) {
        std::fprintf(stderr, "usage: bench_cursor_load [runs], runs from 1 to %ld\n", kMaxRuns);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    std::printf("pixel budget %lld, at most %d frames, %d steps, %lld bytes; median of %ld runs\n",
                static_cast<long long>(platform::kMaxAniTotalPixels), platform::kMaxAniFrames, platform::kMaxAniSteps,
                static_cast<long long>(platform::kMaxAniFileBytes), runs);
    std::printf("%-46s %5s %6s %8s  %-10s %9s %9s %9s\n", "case", "size", "frames", "file KiB", "result", "load ms",
                "player ms", "peak MiB");
    std::fflush(stdout);
    int failed = 0;
    for (const Case& c : Cases()) {
        const pid_t child = fork();
        if (child < 0) {
            std::perror("bench_cursor_load: fork");
            return 1;
        }
        if (child == 0) _exit(RunCase(c, runs, argc, argv));
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return failed == 0 ? 0 : 1;
}
