// SPDX-License-Identifier: MIT
#pragma once

// Reader for Windows animated cursor files (.ani): a RIFF container of form
// type "ACON" holding an "anih" header, optional "rate" and "seq " tables and
// a "LIST"/"fram" of "icon" chunks, each a whole .ico or .cur file.
//
// Plain Qt Gui (QImage only): no application object and no display needed,
// so the same code runs in unit tests and under the fuzzer.

#include <QByteArrayView>
#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cursor_file_read.h"

namespace platform {

// Hard limits, with kMaxAniFileBytes. A real cursor stays far below each;
// anything above is refused before memory is spent on it.
inline constexpr int kMaxAniFrames = 1024;
inline constexpr int kMaxAniSteps = 1024;
inline constexpr int kMaxCursorImageSize = 256; // width and height, pixels
// Pixels of all frames together, both as stored (what is decoded) and after
// scaling to the cursor size (what is kept): 8 MiB of ARGB, e.g. 32 frames
// of 256 x 256, 128 of 128 x 128 or 512 of 64 x 64. Keeps loading a file
// and making its cursors under 100 ms.
inline constexpr std::int64_t kMaxAniTotalPixels = 2 * 1024 * 1024;

struct CursorFrame {
    QImage image;   // Format_ARGB32, size x size
    QPoint hotspot; // inside the image
};

struct AnimatedCursorData {
    std::vector<CursorFrame> frames;
    std::vector<int> sequence;   // frame index shown at each step
    std::vector<int> stepMillis; // how long each step lasts, >= 1
};

// Short stable name of an error, e.g. "Truncated".
const char* AniErrorName(AniError error);

struct AniLoadResult {
    std::optional<AnimatedCursorData> cursor; // set exactly when error is None
    AniError error = AniError::None;
    QString detail; // what was wrong and where, for logs; starts with "path: " when read from a file
    QString path;   // the file read; empty when parsed from memory

    explicit operator bool() const { return cursor.has_value(); }
};

// Why the cursor was not loaded, in one line without the path, e.g.
// "too large: 2000 frames, over the limit of 1024 frames". For messages of
// the form "cursor file PATH not loaded: REASON". "no error" on success.
std::string DescribeAniError(const AniLoadResult& result);

// Reads and parses the file. Only a regular file is read, through the
// descriptor it was checked on; a FIFO or device at the path is refused
// without blocking. The size is checked before anything is read.
AniLoadResult ReadAnimatedCursor(const QString& path, int defaultSize);

// ReadAnimatedCursor in two halves, for a caller that reads elsewhere:
// ReadAniFileBytes (cursor_file_read.h, no Qt) reads, ParseAniFileBytes then
// gives what ReadAnimatedCursor gives for the same read.
AniLoadResult ParseAniFileBytes(const QString& path, const AniFileBytes& read, int defaultSize);
// A file that could not be read, for why: e.g. "timed out after 2 s".
AniLoadResult UnreadableAniFile(const QString& path, const QString& why);

// Parses a whole file held in memory. Every frame is decoded from the
// directory entry closest to defaultSize and scaled to defaultSize square
// (defaultSize is clamped to 1..kMaxCursorImageSize). Counts and pixel
// budgets are checked from the headers before any frame is decoded.
//
// Rules where files disagree or the format leaves room:
// - the "fram" list must hold exactly nFrames "icon" chunks;
// - with the sequence flag the "seq " table gives nSteps frame indices, each
//   below nFrames; without it the steps are the frames in order (nSteps is
//   then ignored, as is a stray "seq " chunk);
// - a step's rate comes from "rate" if present, else from iDispRate; a rate
//   of 0 falls back to iDispRate, and to 1 jiffy (1/60 s) if that is 0 too;
// - "anih", "rate", "seq " and the "fram" list may each appear once;
// - raw (non-icon) frames are not supported;
// - a frame that does not decode fails the whole file.
AniLoadResult ParseAnimatedCursor(QByteArrayView bytes, int defaultSize);

// A cursor size as the desktop states it (XCURSOR_SIZE, Xcursor.size): a
// whole number of pixels from 8 to kMaxCursorImageSize, else nothing.
std::optional<int> CursorSizeFrom(std::string_view text);

// The platform's default cursor size: XCURSOR_SIZE when it holds a size,
// otherwise 32.
int DefaultCursorSize();

} // namespace platform
