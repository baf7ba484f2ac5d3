#pragma once

#include <memory>

class QWidget;
class QWindow;

namespace platform {

class AnimatedCursor;

// The application's numbered cursors. Registering under an index destroys
// the cursor registered there before.
void RegisterCursor(int index, std::unique_ptr<AnimatedCursor> cursor);
AnimatedCursor* RegisteredCursor(int index);
// Shows cursor number index over the given window and widget; an index with
// no cursor gives the default arrow.
void ApplyRegisteredCursor(int index, QWindow* window, QWidget* widget);
void DestroyCursors();

} // namespace platform

#include <string>

namespace platform {

// Where a Windows drive path lives here: "X:\dir\file" is /mnt/x/dir/file.
// Other paths are kept as they are.
std::string ResolveDrivePath(const std::string& path);

// Loads an animated cursor file at the platform's default cursor size;
// null when the file is missing or is not a valid animated cursor.
std::unique_ptr<AnimatedCursor> LoadCursorFromFile(const std::string& path);

} // namespace platform
