// SPDX-License-Identifier: MIT
#include "platform/qt/cursor_registry.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/qt/cursor_file.h"
#include "platform/qt/cursor_player.h"
#include "platform/qt/cursor_reader.h"
#include "platform/x11.h"

namespace platform {
namespace {

// Each index owns at most one cursor; assigning a new handle at an index destroys the one it
// replaces, and DestroyCursors frees them all.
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
    // The X resource is consulted only when XCURSOR_SIZE is unset or holds no usable size
    // (CursorSizeFrom gives nothing outside 8..kMaxCursorImageSize).
    if (!size)
        if (const auto resource = x11::Resource("Xcursor.size")) size = CursorSizeFrom(*resource);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    // The logical size is scaled to device pixels: 24 at a ratio of 1.5 gives 36, while 256 at a
    // ratio of 2 gives 512, which is clamped to 256.
    return std::clamp(static_cast<int>(std::lround(size.value_or(32) * ratio)), 1, kMaxCursorImageSize);
}

} // namespace

void LoadedCursorDeleter::operator()(LoadedCursor* cursor) const { delete cursor; }

std::string ResolveDrivePath(const std::string& path)
{
    // A drive path is one letter, a colon, then a slash or backslash; anything else is returned
    // unchanged.
    const bool drivePath = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                           (path[2] == '\\' || path[2] == '/');
    if (!drivePath) return path;
    std::string resolved = "/mnt/";
    resolved += static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    // Copying starts at index 2, so the letter and colon are dropped: "C:\Cursors\a.ani" becomes
    // "/mnt/c/Cursors/a.ani".
    for (std::size_t i = 2; i < path.size(); ++i) resolved += path[i] == '\\' ? '/' : path[i];
    return resolved;
}

CursorHandle LoadCursorFromFile(const std::string& path)
{
    const std::string resolved = ResolveDrivePath(path);
    const QString file = QString::fromStdString(resolved);
    // The file name goes to the reader process as bytes in the file system's encoding, and the
    // read is bounded by kCursorReadLimit.
    const qt::TimedRead read = qt::ReadCursorFileWithinLimit(QFile::encodeName(file).toStdString());
    AniLoadResult result;
    switch (read.end) {
    case qt::TimedRead::End::Read: result = ParseAniFileBytes(file, *read.bytes, DesktopCursorSize()); break;
    case qt::TimedRead::End::TimedOut:
        result =
            UnreadableAniFile(file, QStringLiteral("timed out after %1 s").arg(qt::kCursorReadLimit.count() / 1000));
        break;
    case qt::TimedRead::End::ProgramEnded:
        result = UnreadableAniFile(file, QStringLiteral("the program ended before the read did"));
        break;
    case qt::TimedRead::End::ReaderFailed: result = UnreadableAniFile(file, QString::fromStdString(read.why)); break;
    }
    // Every failure, whether the read or the parse, ends here with one line on standard error and
    // no handle.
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
    // The pointer stays valid until this index is replaced or DestroyCursors runs.
    return it == Registry().end() ? nullptr : &it->second->player;
}

void qt::ShowRegisteredCursor(int index, QWindow* window, QWidget* widget)
{
    if (qt::AnimatedCursor* cursor = RegisteredCursor(index)) {
        if (window) cursor->Apply(window);
        if (widget) cursor->Apply(widget);
        return;
    }
    // With no cursor registered at the index, whatever cursor was set on the targets is removed.
    if (window) window->unsetCursor();
    if (widget) widget->unsetCursor();
}

} // namespace platform
