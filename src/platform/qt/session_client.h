// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace platform::qt {

// The program's client of the X session manager (XSMP, through libSM). The
// toolkit's own cannot tell a checkpoint from a shutdown and turns Die into
// a close request, so it is kept off (see Application).
//
// A checkpoint saves nothing (there is no state) and asks nothing. A
// shutdown that allows interaction asks closeQuery once the manager lets it,
// and the shutdown waits for its answer (a question already open answers
// it); false cancels the shutdown. Die ends the program.
class SessionClient {
public:
    // Registers with the manager at address (a SESSION_MANAGER value), as
    // client previousId again unless it is empty. program is restarted as
    // "program -session ID". Without a manager there it says so on stderr
    // and does nothing; a manager that has not answered within 2 s counts
    // as none. closeQuery asks, and tells its answer, now or later.
    using CloseQuery = std::function<void(std::function<void(bool canClose)> answered)>;
    SessionClient(const std::string& address, const std::string& previousId, const std::string& program,
                  CloseQuery closeQuery);
    ~SessionClient();
    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

private:
    struct Callbacks;
    void SetProperties(const std::string& program);
    void ProcessMessages();
    void Disconnect();
    void Ask();
    void Answer(bool canClose);

    void* connection_ = nullptr; // SmcConn
    std::unique_ptr<QSocketNotifier> notifier_;
    CloseQuery closeQuery_;
    // Answers that come after this is gone are dropped.
    std::shared_ptr<SessionClient*> self_ = std::make_shared<SessionClient*>(this);
    std::string clientId_;
    bool saving_ = false; // a save-yourself still to be answered
    bool dying_ = false;
};

} // namespace platform::qt
