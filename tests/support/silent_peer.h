// SPDX-License-Identifier: MIT
#pragma once

// A unix socket that accepts every connection and never writes a byte: a
// session manager or a compositor that is stopped or stuck. Accepts on a
// thread of its own, so it needs no event loop.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SilentPeer {
public:
    // Listens at path (it must not exist); Listening() tells whether it could.
    explicit SilentPeer(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, path.data(), path.size());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) return;
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        acceptor_ = std::thread([this] {
            for (int fd; (fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                const std::lock_guard lock(mutex_);
                accepted_.push_back(fd);
            }
        });
    }
    ~SilentPeer()
    {
        if (listener_ < 0) return;
        // Wakes the blocked accept.
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        ::close(listener_);
        for (const int fd : accepted_) ::close(fd);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    bool Listening() const { return listener_ >= 0; }
    int Accepted()
    {
        const std::lock_guard lock(mutex_);
        return int(accepted_.size());
    }

private:
    int listener_ = -1;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> accepted_;
};
