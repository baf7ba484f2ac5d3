/*
 * Keeps the program's animated cursors in one map from index to owned cursor. LoadCursorFromFile
 * maps a drive-letter path to /mnt and reads the file at the default cursor size. RegisterCursor
 * stores the result, destroying whatever held that index. ApplyRegisteredCursor looks the index up
 * on each call, so a later registration shows from the next call on.
 */
#include "platform/cursors.h"

#include <QCursor>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <cctype>
#include <map>

#include "platform/ani_cursor.h"
#include "platform/animated_cursor.h"

namespace platform {
namespace {

// A function-local static, built on first use and emptied by DestroyCursors.
std::map<int, std::unique_ptr<AnimatedCursor>>& Registry()
{
    static std::map<int, std::unique_ptr<AnimatedCursor>> cursors;
    return cursors;
}

} // namespace

std::string ResolveDrivePath(const std::string& path)
{
    const bool drivePath = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                           path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    if (!drivePath) return path;
    std::string resolved = "/mnt/";
    resolved += static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    // Starting at index 2 drops the colon and keeps the separator: "C:\A\b.ani" gives
    // "/mnt/c/A/b.ani".
    for (std::size_t i = 2; i < path.size(); ++i) resolved += path[i] == '\\' ? '/' : path[i];
    return resolved;
}

std::unique_ptr<AnimatedCursor> LoadCursorFromFile(const std::string& path)
{
    AniLoadResult result = ReadAnimatedCursor(QString::fromStdString(ResolveDrivePath(path)), DefaultCursorSize());
    // A failed read gives null, which RegisterCursor stores as an empty slot that shows the
    // default arrow.
    if (!result) return nullptr;
    return std::make_unique<AnimatedCursor>(std::move(*result.cursor));
}

void RegisterCursor(int index, std::unique_ptr<AnimatedCursor> cursor)
{
    Registry()[index] = std::move(cursor);
}

AnimatedCursor* RegisteredCursor(int index)
{
    auto it = Registry().find(index);
    return it == Registry().end() ? nullptr : it->second.get();
}

void ApplyRegisteredCursor(int index, QWindow* window, QWidget* widget)
{
    if (AnimatedCursor* cursor = RegisteredCursor(index)) {
        if (window) cursor->Apply(window);
        if (widget) cursor->Apply(widget);
        return;
    }
    if (window) window->unsetCursor();
    if (widget) widget->unsetCursor();
}

void DestroyCursors() { Registry().clear(); }

} // namespace platform
