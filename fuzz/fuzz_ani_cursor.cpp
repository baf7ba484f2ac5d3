// SPDX-License-Identifier: MIT
// libFuzzer entry: any bytes go through the animated-cursor reader, and
// whatever it accepts must keep the promises the player relies on.

#include "platform/qt/cursor_file.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

// The size handed to the reader, and the only frame size Consistent accepts, so every accepted
// frame must be 32 by 32.
constexpr int kCursorSize = 32;

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// An accepted cursor passes only if the frame count is 1 to kMaxAniFrames, the sequence is
// non-empty, within kMaxAniSteps and as long as stepMillis, every step names an existing frame and
// lasts at least 1 ms, and every frame is 32x32 ARGB32 with its hotspot inside the image.
bool Consistent(const platform::AnimatedCursorData& cursor)
{
    const auto frames = static_cast<int>(cursor.frames.size());
    if (frames < 1 || frames > platform::kMaxAniFrames) return false;
    if (cursor.sequence.empty() || cursor.sequence.size() > static_cast<std::size_t>(platform::kMaxAniSteps))
        return false;
    if (cursor.sequence.size() != cursor.stepMillis.size()) return false;
    for (const int frame : cursor.sequence)
        if (frame < 0 || frame >= frames) return false;
    for (const int millis : cursor.stepMillis)
        if (millis < 1) return false;
    for (const platform::CursorFrame& frame : cursor.frames) {
        if (frame.image.size() != QSize(kCursorSize, kCursorSize)) return false;
        if (frame.image.format() != QImage::Format_ARGB32) return false;
        if (!frame.image.rect().contains(frame.hotspot)) return false;
    }
    return true;
}

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libpng's complaints about broken frames would flood the output.
    qInstallMessageHandler(DropMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const platform::AniLoadResult result = platform::ParseAnimatedCursor(bytes, kCursorSize);
    // A cursor must be present exactly when the error is None; a mismatch either way traps, and
    // libFuzzer keeps the input as a crash.
    if (result.cursor.has_value() != (result.error == platform::AniError::None)) __builtin_trap();
    if (result && !Consistent(*result.cursor)) __builtin_trap();
    // A rejection has to say why: an empty detail traps.
    if (!result && result.detail.isEmpty()) __builtin_trap();
    return 0;
}
