// SPDX-License-Identifier: MIT
#include "platform/cursor_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/descriptor.h"

namespace platform {
namespace {

// The answer's header: both ends are this program on this machine, so the
// fields go as they are in memory.
constexpr std::uint32_t kAnswerMagic = 0x31616e63; // "cna1"
// WriteAniFileAnswer writes this header, and AniFileAnswer rebuilds it from 32 raw bytes. error
// holds an AniError value, and count is how many file bytes follow the header.
struct Header {
    std::uint32_t magic;
    std::int32_t error;
    std::int32_t systemError;
    std::uint32_t mode;
    std::int64_t size;
    std::int64_t count; // bytes of file that follow
};
// AniFileAnswer keeps exactly 32 header bytes. Four 4-byte fields followed by two 8-byte ones fill
// that with no padding.
static_assert(sizeof(Header) == 32);

// write(2) may take only part of the buffer, so this loops until every byte is written. An
// interrupted call is retried, and an error or a zero-byte write gives false.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

AniFileBytes ReadAniFileBytes(const std::string& name)
{
    AniFileBytes read;
    // Every early return goes through fail, which sets the error and moves the partly filled
    // result out. A mode or size stored just before the call is kept.
    auto fail = [&](AniError error, int systemError = 0) {
        read.error = error;
        read.systemError = systemError;
        return std::move(read);
    };
    if (name.empty() || name.find('\0') != std::string::npos) return fail(AniError::NotFound);

    // Whatever is at the path by now is what gets checked and read: a FIFO
    // or device put there must not block, in open(2) or in read(2).
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // A missing file, or a path part that is not a folder, is NotFound and carries no errno. Any
    // other open failure is Unreadable with its errno.
    if (fd < 0) {
        const int openError = errno;
        if (openError == ENOENT || openError == ENOTDIR) return fail(AniError::NotFound);
        return fail(AniError::Unreadable, openError);
    }
    // Closes fd on every return below, the failing ones included.
    const Descriptor file(fd);

    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(AniError::Unreadable, errno);
    if (!S_ISREG(info.st_mode)) {
        read.mode = info.st_mode;
        return fail(AniError::Unreadable);
    }
    // The size is checked before the resize, so no more than kMaxAniFileBytes is ever allocated.
    // The refused size is kept for the report.
    if (info.st_size > kMaxAniFileBytes) {
        read.size = info.st_size;
        return fail(AniError::TooLarge);
    }

    // Exactly the size fstat gave: a file that grows meanwhile is cut there,
    // one that shrinks ends early and is parsed as what it is.
    read.bytes.resize(static_cast<std::size_t>(info.st_size));
    // got counts the bytes read so far, and end of file stops early. A file that fstat gave as
    // 1000 bytes but that ends after 600 comes back holding 600 bytes.
    std::size_t got = 0;
    while (got < read.bytes.size()) {
        const ssize_t n = ::read(fd, read.bytes.data() + got, read.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(AniError::Unreadable, errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    read.bytes.resize(got);
    return read;
}

// count is the length of bytes, so a short read sends only what was read. If either write fails, a
// partial answer may already be on the pipe and false comes back.
bool WriteAniFileAnswer(int fd, const AniFileBytes& read)
{
    const Header header{kAnswerMagic, static_cast<std::int32_t>(read.error),       read.systemError, read.mode,
                        read.size,    static_cast<std::int64_t>(read.bytes.size())};
    return WriteAll(fd, reinterpret_cast<const char*>(&header), sizeof header) &&
           WriteAll(fd, read.bytes.data(), read.bytes.size());
}

// While the header is incomplete, this points just past the header bytes taken so far. After that
// it points into the file bytes, which Check sized from the header's count.
char* AniFileAnswer::Space()
{
    if (headerGot_ < sizeof header_) return reinterpret_cast<char*>(header_) + headerGot_;
    return read_.bytes.data() + bytesGot_;
}

// This is zero once the answer is Complete or Malformed, so the caller stops reading. The header
// part is never offered more than it lacks, so one read cannot run from the header into the file
// bytes.
std::size_t AniFileAnswer::SpaceLeft() const
{
    if (state_ != State::Partial) return 0;
    if (headerGot_ < sizeof header_) return sizeof header_ - headerGot_;
    return read_.bytes.size() - bytesGot_;
}

// Reporting more bytes than SpaceLeft allowed makes the answer Malformed for good. Completion is
// tested after every step, so a header whose count is 0 completes on its last byte.
AniFileAnswer::State AniFileAnswer::Took(std::size_t count)
{
    if (state_ != State::Partial || count > SpaceLeft()) return state_ = State::Malformed;
    if (headerGot_ < sizeof header_) {
        headerGot_ += count;
        if (headerGot_ == sizeof header_) state_ = Check();
    } else {
        bytesGot_ += count;
    }
    if (state_ == State::Partial && headerGot_ == sizeof header_ && bytesGot_ == read_.bytes.size())
        state_ = State::Complete;
    return state_;
}

// Runs once, when the header's 32nd byte arrives. memcpy copies the raw bytes into a properly
// aligned Header before any field is read.
AniFileAnswer::State AniFileAnswer::Check()
{
    Header header{};
    std::memcpy(&header, header_, sizeof header);
    const auto error = static_cast<AniError>(header.error);
    const bool known = error == AniError::None || error == AniError::NotFound || error == AniError::Unreadable ||
                       error == AniError::TooLarge;
    // Refuses a wrong magic, an unknown error value, a count outside 0 to kMaxAniFileBytes, and a
    // failure that still claims file bytes. This keeps the resize below within the limit.
    if (header.magic != kAnswerMagic || !known || header.count < 0 || header.count > kMaxAniFileBytes ||
        (error != AniError::None && header.count != 0))
        return State::Malformed;
    read_.error = error;
    read_.systemError = header.systemError;
    read_.mode = header.mode;
    read_.size = header.size;
    read_.bytes.resize(static_cast<std::size_t>(header.count));
    return State::Partial;
}

} // namespace platform
