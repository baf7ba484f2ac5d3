// SPDX-License-Identifier: MIT
#include "platform/qt/session_client.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/application.h"

namespace platform::qt {
namespace {

// The library's default handlers end the process when the manager goes away
// or misbehaves; the program goes on without it instead.
void IgnoreIoError(IceConn) {}
void IgnoreSmcError(SmcConn, Bool, int, unsigned long, int, int, SmPointer) {}

// A manager gone before its socket says so must not end the program with
// SIGPIPE: while the library writes, the signal is held back and dropped.
class HeldSigpipe {
public:
    HeldSigpipe()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~HeldSigpipe()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    HeldSigpipe(const HeldSigpipe&) = delete;
    HeldSigpipe& operator=(const HeldSigpipe&) = delete;

private:
    sigset_t pipe_;
    sigset_t old_;
    bool wasPending_ = false;
};

// How long registering with the manager may take: one that accepts and
// never answers (or is stopped) would otherwise hold the start for good.
constexpr int kRegisterLimitS = 2;

void Interrupted(int) {}

// From the limit on, this thread's system calls are interrupted every
// 100 ms until the end of the scope. libICE takes an interrupted read or
// connect for a broken connection and gives up, as when the manager goes.
class Deadline {
public:
    explicit Deadline(int seconds) : end_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds))
    {
        struct sigaction action {};
        action.sa_handler = Interrupted;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the blocked call returns EINTR
        sigaction(SIGALRM, &action, &oldAction_);
        sigemptyset(&alarm_);
        sigaddset(&alarm_, SIGALRM);
        pthread_sigmask(SIG_UNBLOCK, &alarm_, &oldMask_);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event._sigev_un._tid = pid_t(syscall(SYS_gettid));
        armed_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        itimerspec when{};
        when.it_value.tv_sec = seconds;
        when.it_interval.tv_nsec = 100'000'000;
        if (armed_) timer_settime(timer_, 0, &when, nullptr);
    }
    ~Deadline()
    {
        if (armed_) timer_delete(timer_);
        // A tick already sent is taken here, not by whoever comes next.
        pthread_sigmask(SIG_BLOCK, &alarm_, nullptr);
        const timespec now{};
        while (sigtimedwait(&alarm_, nullptr, &now) == SIGALRM) {}
        sigaction(SIGALRM, &oldAction_, nullptr);
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    bool Passed() const { return std::chrono::steady_clock::now() >= end_; }

private:
    std::chrono::steady_clock::time_point end_;
    timer_t timer_{};
    bool armed_ = false;
    sigset_t alarm_;
    sigset_t oldMask_;
    struct sigaction oldAction_ {};
};

// libICE's transport prints its own reasons ("_IceTransSocketINETConnect()
// can't get address for ...") to stderr. While this is in scope stderr goes
// to a pipe; afterwards the transport's last reason is kept for our one
// line and anything else written meanwhile goes on to stderr.
class TransportLines {
public:
    TransportLines()
    {
        std::fflush(stderr);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_ < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
            if (saved_ >= 0) ::close(saved_);
            saved_ = -1;
            ::close(ends[0]);
        } else {
            read_ = ends[0];
        }
        ::close(ends[1]);
    }
    ~TransportLines() { Restore(); }
    TransportLines(const TransportLines&) = delete;
    TransportLines& operator=(const TransportLines&) = delete;

    // Puts stderr back; returns the transport's last reason, if it gave one.
    std::string Restore()
    {
        if (read_ < 0) return reason_;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(read_, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
        ::close(read_);
        read_ = -1;
        std::string others;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            if (!line.starts_with("_IceTrans")) {
                others += line + '\n';
                continue;
            }
            // "_IceTransSocketUNIXConnect: reason" or "...Connect() reason"
            const std::size_t cut = line.find_first_of(":)");
            reason_ = cut == std::string::npos ? line : line.substr(cut + 1);
            reason_.erase(0, reason_.find_first_not_of(' '));
        }
        if (!others.empty()) std::fputs(others.c_str(), stderr);
        return reason_;
    }

private:
    int read_ = -1;
    int saved_ = -1;
    std::string reason_;
};

// The address is the user's: shown on one line, and not at any length.
std::string OneLine(std::string text)
{
    constexpr std::size_t kMost = 300;
    if (text.size() > kMost) text = text.substr(0, kMost) + "...";
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

SmcConn Conn(void* connection) { return static_cast<SmcConn>(connection); }

std::string UserId()
{
    const passwd* user = getpwuid(getuid());
    return user && user->pw_name ? user->pw_name : std::to_string(getuid());
}

// One property of ARRAY8 values: one value for SmARRAY8, a list otherwise.
struct Property {
    std::string name;
    const char* type;
    std::vector<std::string> values;
};

} // namespace

struct SessionClient::Callbacks {
    static SessionClient& Self(SmPointer data) { return *static_cast<SessionClient*>(data); }

    static void SaveYourself(SmcConn connection, SmPointer data, int, Bool shutdown, int interactStyle, Bool)
    {
        SessionClient& self = Self(data);
        self.saving_ = true;
        // Only the end of the session is asked about, and only when the
        // user may be asked.
        if (shutdown && interactStyle == SmInteractStyleAny && !self.dying_ &&
            SmcInteractRequest(connection, SmDialogNormal, Interact, data))
            return;
        self.saving_ = false;
        SmcSaveYourselfDone(connection, True);
    }

    static void Interact(SmcConn, SmPointer data)
    {
        // Asked from the event loop, not from inside the library's message
        // handling.
        SessionClient* self = &Self(data);
        QMetaObject::invokeMethod(
            self->notifier_.get(), [self] { self->Ask(); }, Qt::QueuedConnection);
    }

    static void Die(SmcConn, SmPointer data)
    {
        Self(data).dying_ = true;
        Terminate();
    }

    static void SaveComplete(SmcConn, SmPointer) {}

    static void ShutdownCancelled(SmcConn connection, SmPointer data)
    {
        // Cancelled by another client while ours waited for its turn to ask.
        SessionClient& self = Self(data);
        if (!self.saving_) return;
        self.saving_ = false;
        SmcSaveYourselfDone(connection, True);
    }
};

SessionClient::SessionClient(const std::string& address, const std::string& previousId, const std::string& program,
                             CloseQuery closeQuery)
    : closeQuery_(std::move(closeQuery))
{
    if (address.empty()) return;
    // libICE would print such an address itself, over several lines.
    if (std::any_of(address.begin(), address.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        std::fprintf(stderr, "cubedemo4: session management error: \"%s\" is not an address\n",
                     OneLine(address).c_str());
        return;
    }
    IceSetIOErrorHandler(IgnoreIoError);
    SmcSetErrorHandler(IgnoreSmcError);
    SmcCallbacks callbacks{};
    callbacks.save_yourself = {Callbacks::SaveYourself, this};
    callbacks.die = {Callbacks::Die, this};
    callbacks.save_complete = {Callbacks::SaveComplete, this};
    callbacks.shutdown_cancelled = {Callbacks::ShutdownCancelled, this};
    const HeldSigpipe held;
    std::string networkIds = address;
    char* clientId = nullptr;
    char error[256] = {};
    SmcConn connection = nullptr;
    bool late = false;
    std::string reason;
    {
        TransportLines lines;
        {
            const Deadline deadline(kRegisterLimitS);
            connection = SmcOpenConnection(
                networkIds.data(), this, SmProtoMajor, SmProtoMinor,
                SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask | SmcShutdownCancelledProcMask,
                &callbacks, previousId.empty() ? nullptr : const_cast<char*>(previousId.c_str()), &clientId,
                int(sizeof error), error);
            late = !connection && deadline.Passed();
        }
        reason = lines.Restore();
    }
    if (!connection) {
        std::string message = error;
        if (late)
            message = "no answer from \"" + address + "\" within " + std::to_string(kRegisterLimitS) + " s";
        else if (!reason.empty())
            message += " (" + reason + ")";
        std::fprintf(stderr, "cubedemo4: session management error: %s\n", OneLine(message).c_str());
        return;
    }
    connection_ = connection;
    if (clientId) clientId_ = clientId;
    std::free(clientId);
    SetProperties(program);
    notifier_ =
        std::make_unique<QSocketNotifier>(IceConnectionNumber(SmcGetIceConnection(connection)), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ProcessMessages(); });
}

SessionClient::~SessionClient() { Disconnect(); }

void SessionClient::SetProperties(const std::string& program)
{
    const std::vector<Property> properties = {
        {SmProgram, SmARRAY8, {program}},
        {SmRestartCommand, SmLISTofARRAY8, {program, "-session", clientId_}},
        {SmCloneCommand, SmLISTofARRAY8, {program}},
        {SmUserID, SmARRAY8, {UserId()}},
    };
    std::vector<std::vector<SmPropValue>> values;
    std::vector<SmProp> props;
    for (const Property& property : properties) {
        std::vector<SmPropValue>& list = values.emplace_back();
        for (const std::string& value : property.values)
            list.push_back({int(value.size()), const_cast<char*>(value.data())});
    }
    for (std::size_t i = 0; i < properties.size(); ++i)
        props.push_back({const_cast<char*>(properties[i].name.c_str()), const_cast<char*>(properties[i].type),
                         int(values[i].size()), values[i].data()});
    std::vector<SmProp*> pointers;
    for (SmProp& prop : props) pointers.push_back(&prop);
    SmcSetProperties(Conn(connection_), int(pointers.size()), pointers.data());
}

void SessionClient::ProcessMessages()
{
    if (!connection_) return;
    const HeldSigpipe held;
    const IceProcessMessagesStatus status =
        IceProcessMessages(SmcGetIceConnection(Conn(connection_)), nullptr, nullptr);
    if (status == IceProcessMessagesIOError) Disconnect();
}

void SessionClient::Disconnect()
{
    if (!connection_) return;
    // Called from the notifier's own signal too: it is deleted with this.
    if (notifier_) notifier_->setEnabled(false);
    const HeldSigpipe held;
    SmcCloseConnection(Conn(connection_), 0, nullptr);
    connection_ = nullptr;
}

void SessionClient::Ask()
{
    if (!connection_ || dying_ || !saving_) return;
    // The form's own close path: on consent the program quits, once the
    // answer is sent. With the question open already, its answer is ours.
    closeQuery_([self = std::weak_ptr<SessionClient*>(self_)](bool canClose) {
        if (const auto client = self.lock()) (*client)->Answer(canClose);
    });
}

void SessionClient::Answer(bool canClose)
{
    if (!connection_ || dying_ || !saving_) return;
    saving_ = false;
    const HeldSigpipe held;
    SmcInteractDone(Conn(connection_), canClose ? False : True);
    SmcSaveYourselfDone(Conn(connection_), True);
    IceFlush(SmcGetIceConnection(Conn(connection_)));
}

} // namespace platform::qt
