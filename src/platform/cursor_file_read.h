// SPDX-License-Identifier: MIT
#pragma once

// Reading an animated cursor file's bytes, and handing them over a pipe.
// Plain C++ and system calls only: the cursor reader process runs this, so a
// read that never returns holds that process and not the program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Larger files are refused before anything is read.
inline constexpr std::int64_t kMaxAniFileBytes = 4 * 1024 * 1024;

enum class AniError {
    None,
    NotFound,           // no file at the path
    Unreadable,         // not a regular file, or it could not be opened or read
    TooLarge,           // file size, frame or step count, or pixels (stored or scaled) over the limits
    BadMagic,           // not RIFF, or not of form type "ACON"
    Truncated,          // a size runs past the end of its container
    BadHeader,          // "anih" missing, short, duplicated or with values we cannot use
    BadSequence,        // "seq " missing while flagged, short, or an index out of range
    BadRate,            // "rate" shorter than the step count
    NoFrames,           // zero frames declared, or no "fram" list
    FrameCountMismatch, // the "fram" list holds a different number of frames than declared
    BadFrame,           // a frame is not an icon or cursor we can decode
};

struct AniFileBytes {
    AniError error = AniError::None; // NotFound, Unreadable or TooLarge when not read
    int systemError = 0;             // errno, for Unreadable from a system call
    unsigned mode = 0;               // st_mode, for a file that is not regular
    std::int64_t size = 0;           // st_size, for TooLarge
    std::vector<char> bytes;         // the file, when read
};

// Only a regular file is read, through the descriptor it was checked on; a
// FIFO or device at the path is refused without blocking. The size is
// checked before anything is read. name: the path in the file system's
// encoding; an empty one, or one holding a NUL, is NotFound without a call.
AniFileBytes ReadAniFileBytes(const std::string& name);

// The reader's answer on its pipe: a header, then the file's bytes.
// Written whole; false when the pipe would not take it.
bool WriteAniFileAnswer(int fd, const AniFileBytes& read);

// Takes the answer in as it comes, never more than kMaxAniFileBytes of
// file; anything the header cannot stand for is refused.
class AniFileAnswer {
public:
    enum class State { Partial, Complete, Malformed };

    // Where the next bytes from the pipe go, and how many may come.
    char* Space();
    std::size_t SpaceLeft() const;
    // That many bytes arrived in Space().
    State Took(std::size_t count);
    State state() const { return state_; }
    // The answer, once Complete.
    AniFileBytes Take() { return std::move(read_); }

private:
    State Check();

    State state_ = State::Partial;
    unsigned char header_[32] = {};
    std::size_t headerGot_ = 0;
    std::size_t bytesGot_ = 0;
    AniFileBytes read_;
};

} // namespace platform
