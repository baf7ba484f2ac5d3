// SPDX-License-Identifier: MIT
#include "platform/qt/cursor_reader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/descriptor.h"
#include "platform/qt/input_hold.h"

extern char** environ;

namespace platform::qt {
namespace {

// The file is first waited for plainly, so a file on a local disk is loaded
// before anything else runs, then with the event loop running, up to the
// limit.
constexpr std::chrono::milliseconds kPlainWait{50};

std::string& ReaderOverride()
{
    static std::string path;
    return path;
}

std::string ReaderPath()
{
    if (!ReaderOverride().empty()) return ReaderOverride();
    // Where the package installs it, seen from the program's own folder (the
    // build tree has the same layout). Never looked up in PATH.
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/" CUBEDEMO_CURSOR_READER;
}

// Starts the reader on name: the read end of its pipe (non-blocking), or -1
// with the reason in error.
int StartReader(const std::string& reader, const std::string& name, int& error)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    // Only the pipe goes along: a reader left behind holds nothing of the
    // program's, not even the terminal or pipe its standard error goes to.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A reader whose answer nobody reads any more ends on SIGPIPE.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGHUP, SIGINT, SIGTERM}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &unblocked);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = reader;
    std::string file = name;
    char* argv[] = {program.data(), file.data(), nullptr};
    pid_t pid = 0;
    error = ::posix_spawn(&pid, reader.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeFds[1]);
    if (error != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    // It hands the read to a child of its own and ends at once: no process
    // of ours is left to reap, whenever the read ends.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    return pipeFds[0];
}

// Takes what the pipe holds; true once nothing more is to come.
bool Drain(int fd, AniFileAnswer& answer)
{
    for (;;) {
        const std::size_t room = answer.SpaceLeft();
        if (room == 0) return true;
        const ssize_t n = ::read(fd, answer.Space(), room);
        if (n > 0) {
            answer.Took(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return false;
        return true; // the reader ended
    }
}

TimedRead Answered(AniFileAnswer& answer)
{
    switch (answer.state()) {
    case AniFileAnswer::State::Complete: return {TimedRead::End::Read, answer.Take(), {}};
    case AniFileAnswer::State::Malformed:
        return {TimedRead::End::ReaderFailed, std::nullopt, "the cursor reader gave a malformed answer"};
    case AniFileAnswer::State::Partial: break;
    }
    return {TimedRead::End::ReaderFailed, std::nullopt, "the cursor reader ended without an answer"};
}

} // namespace

void SetCursorReader(const std::string& path) { ReaderOverride() = path; }

TimedRead ReadCursorFileWithinLimit(const std::string& name)
{
    using std::chrono::milliseconds;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    // Read as missing without a system call; and no argument can carry a NUL.
    if (name.empty() || name.find('\0') != std::string::npos) return {TimedRead::End::Read, ReadAniFileBytes(name), {}};

    const std::string reader = ReaderPath();
    int error = 0;
    const int fd = StartReader(reader, name, error);
    if (fd < 0)
        return {TimedRead::End::ReaderFailed, std::nullopt,
                "the cursor reader " + reader + " could not be started: " + std::strerror(error)};
    const Descriptor pipe(fd);

    AniFileAnswer answer;
    bool finished = Drain(fd, answer);
    while (!finished && elapsed() < kPlainWait) {
        pollfd readable{fd, POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(std::chrono::ceil<milliseconds>(kPlainWait - elapsed()).count()));
        finished = Drain(fd, answer);
    }
    if (finished) return Answered(answer);

    QEventLoop loop;
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    deadline.start(std::max(std::chrono::duration_cast<milliseconds>(kCursorReadLimit - elapsed()), milliseconds(0)));
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
        if (!Drain(fd, answer)) return;
        finished = true;
        readable.setEnabled(false);
        loop.quit();
    });
    {
        const InputHold hold;
        loop.exec();
    }
    if (finished) return Answered(answer);
    return {timedOut ? TimedRead::End::TimedOut : TimedRead::End::ProgramEnded, std::nullopt, {}};
}

} // namespace platform::qt
