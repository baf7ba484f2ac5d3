// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

namespace platform {

// A loaded animated cursor; it plays wherever it is shown.
class LoadedCursor;
struct LoadedCursorDeleter {
    void operator()(LoadedCursor* cursor) const;
};
using CursorHandle = std::unique_ptr<LoadedCursor, LoadedCursorDeleter>;

// Where a Windows drive path lives here: "X:\dir\file" is /mnt/x/dir/file.
// Other paths are kept as they are.
std::string ResolveDrivePath(const std::string& path);

// Loads an animated cursor file at the desktop's cursor size; null when the
// file is missing or is not a valid animated cursor.
CursorHandle LoadCursorFromFile(const std::string& path);

// The application's numbered cursors. Registering under an index destroys
// the cursor registered there before.
void RegisterCursor(int index, CursorHandle cursor);
bool IsCursorRegistered(int index);
void DestroyCursors();

} // namespace platform
