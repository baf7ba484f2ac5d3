// SPDX-License-Identifier: MIT
#pragma once

// A FUSE file system, served from a thread of the test, that holds one kind
// of request the way a slow or hung disk does: it has one file, kFileName in
// its root, and either the lookup of that file or every read of it is held
// until Release(), until a time limit passes, or until the caller is
// interrupted (a process that dies while it waits gets EINTR at once).
// With Interrupts::Ignored it holds through interrupts too, as a hard-mounted
// dead network share does: a caller that dies meanwhile cannot end until
// the request is answered.

#define FUSE_USE_VERSION 35
#include <fuse_lowlevel.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class StallingFs {
public:
    enum class Hold { Lookup, Read };
    enum class Interrupts { Answered, Ignored };
    static constexpr const char* kFileName = "Varnok64.ani";

    StallingFs(Hold hold, QByteArray content, std::chrono::milliseconds limit,
               Interrupts interrupts = Interrupts::Answered)
        : hold_(hold), content_(std::move(content)), limit_(limit), interrupts_(interrupts)
    {}
    StallingFs(const StallingFs&) = delete;
    StallingFs& operator=(const StallingFs&) = delete;

    // Mounts on the (empty) directory; false, with why, when there is no FUSE here.
    bool Mount(const QString& dir, QString* why)
    {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            *why = QStringLiteral("no usable /dev/fuse: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        fuse_lowlevel_ops ops{};
        ops.lookup = &StallingFs::Lookup;
        ops.getattr = &StallingFs::Getattr;
        ops.open = &StallingFs::Open;
        ops.read = &StallingFs::Read;
        char name[] = "stalling_fs";
        char* argv[] = {name, nullptr};
        fuse_args args = FUSE_ARGS_INIT(1, argv);
        session_ = fuse_session_new(&args, &ops, sizeof ops, this);
        fuse_opt_free_args(&args);
        if (session_ == nullptr) {
            *why = QStringLiteral("fuse_session_new failed");
            return false;
        }
        if (fuse_session_mount(session_, QFile::encodeName(dir).constData()) != 0) {
            *why = QStringLiteral("cannot mount a FUSE file system on %1").arg(dir);
            return false;
        }
        mounted_ = true;
        stopFd_ = ::eventfd(0, EFD_CLOEXEC);
        loop_ = std::thread([this] { Serve(); });
        limiter_ = std::thread([this] {
            std::unique_lock lock(stopMutex_);
            stopWanted_.wait_for(lock, limit_, [this] { return stopping_; });
            lock.unlock();
            Release();
        });
        return true;
    }

    // A request is held now.
    bool Holding()
    {
        const std::lock_guard lock(mutex_);
        return !held_.empty();
    }
    // One was held at some time.
    bool Held() const { return everHeld_; }

    // Answers what is held, and from now on everything at once.
    void Release()
    {
        std::map<fuse_req_t, std::function<void()>> answers;
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
            answers.swap(held_);
        }
        for (auto& [req, answer] : answers) answer();
    }

    ~StallingFs()
    {
        {
            const std::lock_guard lock(stopMutex_);
            stopping_ = true;
        }
        stopWanted_.notify_all();
        if (limiter_.joinable()) limiter_.join();
        Release();
        if (loop_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
            loop_.join();
        }
        // Lazy: a caller still inside gets an error once the session is gone.
        if (mounted_) fuse_session_unmount(session_);
        if (session_) fuse_session_destroy(session_);
        if (stopFd_ >= 0) ::close(stopFd_);
    }

private:
    static constexpr fuse_ino_t kFileIno = 2;

    static StallingFs& Of(fuse_req_t req) { return *static_cast<StallingFs*>(fuse_req_userdata(req)); }

    struct stat Attributes(fuse_ino_t ino) const
    {
        struct stat st {};
        st.st_ino = ino;
        if (ino == FUSE_ROOT_ID) {
            st.st_mode = S_IFDIR | 0755;
            st.st_nlink = 2;
        } else {
            st.st_mode = S_IFREG | 0444;
            st.st_nlink = 1;
            st.st_size = content_.size();
        }
        return st;
    }

    // Runs answer now, or keeps it for later when this kind is held.
    void HoldOrAnswer(Hold kind, fuse_req_t req, std::function<void()> answer)
    {
        {
            const std::lock_guard lock(mutex_);
            if (kind == hold_ && !released_) {
                held_.emplace(req, std::move(answer));
                everHeld_ = true;
                // Registered under the lock: an interrupt that came already
                // calls back at once, on this thread. Without it, the kernel
                // waits on for the answer.
                if (interrupts_ == Interrupts::Answered) fuse_req_interrupt_func(req, &StallingFs::Interrupted, this);
                return;
            }
        }
        answer();
    }

    static void Interrupted(fuse_req_t req, void* data)
    {
        auto& fs = *static_cast<StallingFs*>(data);
        {
            const std::lock_guard lock(fs.mutex_);
            if (fs.held_.erase(req) == 0) return; // answered meanwhile
        }
        fuse_reply_err(req, EINTR);
    }

    static void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name)
    {
        if (parent != FUSE_ROOT_ID || std::strcmp(name, kFileName) != 0) {
            fuse_reply_err(req, ENOENT);
            return;
        }
        StallingFs& fs = Of(req);
        fs.HoldOrAnswer(Hold::Lookup, req, [&fs, req] {
            fuse_entry_param entry{};
            entry.ino = kFileIno;
            entry.attr = fs.Attributes(kFileIno);
            fuse_reply_entry(req, &entry); // no timeouts: every open asks again
        });
    }

    static void Getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*)
    {
        if (ino != FUSE_ROOT_ID && ino != kFileIno) {
            fuse_reply_err(req, ENOENT);
            return;
        }
        const struct stat st = Of(req).Attributes(ino);
        fuse_reply_attr(req, &st, 0);
    }

    static void Open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
    {
        if (ino != kFileIno) {
            fuse_reply_err(req, EISDIR);
            return;
        }
        fi->direct_io = 1; // every read comes here, none from the page cache
        fuse_reply_open(req, fi);
    }

    static void Read(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info*)
    {
        StallingFs& fs = Of(req);
        fs.HoldOrAnswer(Hold::Read, req, [&fs, req, size, offset] {
            const qsizetype at = std::min<qsizetype>(offset, fs.content_.size());
            const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(size), fs.content_.size() - at);
            fuse_reply_buf(req, fs.content_.constData() + at, static_cast<size_t>(n));
        });
    }

    void Serve()
    {
        fuse_buf buf{};
        while (!fuse_session_exited(session_)) {
            pollfd fds[2] = {{fuse_session_fd(session_), POLLIN, 0}, {stopFd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (fds[1].revents != 0) break;
            const int got = fuse_session_receive_buf(session_, &buf);
            if (got == -EINTR || got == -EAGAIN) continue;
            if (got <= 0) break;
            fuse_session_process_buf(session_, &buf);
        }
        std::free(buf.mem);
    }

    const Hold hold_;
    const QByteArray content_;
    const std::chrono::milliseconds limit_;
    const Interrupts interrupts_;
    fuse_session* session_ = nullptr;
    bool mounted_ = false;
    int stopFd_ = -1;
    std::thread loop_;
    std::thread limiter_;

    // Recursive: an interrupt may call back inside HoldOrAnswer.
    std::recursive_mutex mutex_;
    std::map<fuse_req_t, std::function<void()>> held_;
    bool released_ = false;
    std::atomic<bool> everHeld_ = false;

    std::mutex stopMutex_;
    std::condition_variable stopWanted_;
    bool stopping_ = false;
};
