// SPDX-License-Identifier: MIT
#include "platform/qt/cursor_registry.h"

#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <QGuiApplication>
#include <QScreen>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/qt/cursor_file.h"
#include "platform/qt/cursor_player.h"
#include "platform/x11.h"

namespace platform {
namespace {

std::map<int, CursorHandle>& Registry()
{
    static std::map<int, CursorHandle> cursors;
    return cursors;
}

// The desktop's cursor size (XCURSOR_SIZE, else the Xcursor.size resource,
// else 32) in device pixels.
int DesktopCursorSize()
{
    std::optional<int> size;
    if (const char* env = std::getenv("XCURSOR_SIZE")) size = CursorSizeFrom(env);
    if (!size)
        if (const auto resource = x11::Resource("Xcursor.size")) size = CursorSizeFrom(*resource);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return std::clamp(static_cast<int>(std::lround(size.value_or(32) * ratio)), 1, kMaxCursorImageSize);
}

// How long the file may take to read: first waited out plainly, so a file
// on a local disk is loaded before anything else runs, then with the event
// loop running, up to the limit.
constexpr std::chrono::milliseconds kPlainWait{50};
constexpr std::chrono::milliseconds kReadLimit{2000};

// One read on its own thread. The thread owns its share of this and touches
// nothing else; a read that never ends keeps only this alive.
struct PendingRead {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<AniFileBytes> bytes;
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); // signalled once bytes is set

    PendingRead() = default;
    PendingRead(const PendingRead&) = delete;
    PendingRead& operator=(const PendingRead&) = delete;
    ~PendingRead()
    {
        if (wakeFd >= 0) ::close(wakeFd);
    }

    bool Done()
    {
        const std::lock_guard lock(mutex);
        return bytes.has_value();
    }
};

// Keeps typed keys and clicks from the form while the read is waited for, as
// a box would; a box opened meanwhile (the close question) takes them.
class InputHold final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (QGuiApplication::modalWindow()) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove: return true;
        default: return false;
        }
    }
};

struct TimedRead {
    std::optional<AniFileBytes> bytes; // nothing when not read in time
    bool timedOut = false;             // else the program is ending
};

// Reads the file without letting a stalled file system freeze the window:
// the clock, paints and a close request go on while it waits.
TimedRead ReadWithinLimit(const std::string& name)
{
    const auto start = std::chrono::steady_clock::now();
    auto pending = std::make_shared<PendingRead>();
    // No eventfd or no thread to be had: read here.
    if (pending->wakeFd < 0) return {ReadAniFileBytes(name), false};
    try {
        std::thread([pending, name] {
            AniFileBytes bytes = ReadAniFileBytes(name);
            {
                const std::lock_guard lock(pending->mutex);
                pending->bytes = std::move(bytes);
            }
            pending->done.notify_all();
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(pending->wakeFd, &one, sizeof one);
        }).detach();
    } catch (const std::system_error&) {
        return {ReadAniFileBytes(name), false};
    }

    {
        std::unique_lock lock(pending->mutex);
        if (pending->done.wait_for(lock, kPlainWait, [&] { return pending->bytes.has_value(); }))
            return {std::move(pending->bytes), false};
    }

    QEventLoop loop;
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(kReadLimit - (std::chrono::steady_clock::now() - start));
    deadline.start(std::max(left, std::chrono::milliseconds(0)));
    QSocketNotifier wake(pending->wakeFd, QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, &loop, [&] {
        wake.setEnabled(false);
        loop.quit();
    });
    // The read may have ended before the notifier was there.
    if (!pending->Done()) {
        // Not ExcludeUserInputEvents: that would hold the window manager's
        // close request too.
        InputHold hold;
        QCoreApplication::instance()->installEventFilter(&hold);
        loop.exec();
        QCoreApplication::instance()->removeEventFilter(&hold);
    }

    const std::lock_guard lock(pending->mutex);
    if (pending->bytes) return {std::move(pending->bytes), false};
    return {std::nullopt, timedOut};
}

} // namespace

void LoadedCursorDeleter::operator()(LoadedCursor* cursor) const { delete cursor; }

std::string ResolveDrivePath(const std::string& path)
{
    const bool drivePath = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                           (path[2] == '\\' || path[2] == '/');
    if (!drivePath) return path;
    std::string resolved = "/mnt/";
    resolved += static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    for (std::size_t i = 2; i < path.size(); ++i) resolved += path[i] == '\\' ? '/' : path[i];
    return resolved;
}

CursorHandle LoadCursorFromFile(const std::string& path)
{
    const std::string resolved = ResolveDrivePath(path);
    const QString file = QString::fromStdString(resolved);
    const TimedRead read = ReadWithinLimit(QFile::encodeName(file).toStdString());
    AniLoadResult result;
    if (read.bytes)
        result = ParseAniFileBytes(file, *read.bytes, DesktopCursorSize());
    else if (read.timedOut)
        result = UnreadableAniFile(file, QStringLiteral("timed out after %1 s").arg(kReadLimit.count() / 1000));
    else
        result = UnreadableAniFile(file, QStringLiteral("the program ended before the read did"));
    if (!result) {
        // The file name as given may hold anything: say it on one line.
        std::string shown = resolved;
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        std::fprintf(stderr, "cubedemo4: cursor file %s not loaded: %s\n", shown.c_str(),
                     DescribeAniError(result).c_str());
        return nullptr;
    }
    return CursorHandle(new LoadedCursor(*result.cursor));
}

void RegisterCursor(int index, CursorHandle cursor) { Registry()[index] = std::move(cursor); }

bool IsCursorRegistered(int index) { return qt::RegisteredCursor(index) != nullptr; }

void DestroyCursors() { Registry().clear(); }

qt::AnimatedCursor* qt::RegisteredCursor(int index)
{
    auto it = Registry().find(index);
    return it == Registry().end() ? nullptr : &it->second->player;
}

void qt::ShowRegisteredCursor(int index, QWindow* window, QWidget* widget)
{
    if (qt::AnimatedCursor* cursor = RegisteredCursor(index)) {
        if (window) cursor->Apply(window);
        if (widget) cursor->Apply(widget);
        return;
    }
    if (window) window->unsetCursor();
    if (widget) widget->unsetCursor();
}

} // namespace platform
