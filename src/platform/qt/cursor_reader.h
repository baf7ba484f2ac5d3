// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/cursor_file_read.h"

namespace platform::qt {

// How long the cursor file may take to read.
inline constexpr std::chrono::milliseconds kCursorReadLimit{2000};

struct TimedRead {
    enum class End { Read, TimedOut, ProgramEnded, ReaderFailed };
    End end = End::Read;
    std::optional<AniFileBytes> bytes; // when Read
    std::string why;                   // when ReaderFailed, one line
};

// Reads the file (name in the file system's encoding) in a reader process
// of its own, so that a read that never returns cannot hold the program.
// The window goes on meanwhile: the clock, paints and a close request run,
// typed keys wait (input_hold.h). After the limit, or when the program is
// ending, the reader is left to itself.
TimedRead ReadCursorFileWithinLimit(const std::string& name);

// The reader to start instead of the one next to the program (tests).
void SetCursorReader(const std::string& path);

} // namespace platform::qt
