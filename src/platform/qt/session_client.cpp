// SPDX-License-Identifier: MIT
#include "platform/qt/session_client.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
                             std::function<bool()> closeQuery)
    : closeQuery_(std::move(closeQuery))
{
    if (address.empty()) return;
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
    SmcConn connection = SmcOpenConnection(
        networkIds.data(), this, SmProtoMajor, SmProtoMinor,
        SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask | SmcShutdownCancelledProcMask, &callbacks,
        previousId.empty() ? nullptr : const_cast<char*>(previousId.c_str()), &clientId, int(sizeof error), error);
    if (!connection) {
        std::fprintf(stderr, "cubedemo4: session management error: %s\n", error);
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
    // answer below is sent.
    const bool canClose = closeQuery_();
    if (!connection_ || dying_ || !saving_) return;
    saving_ = false;
    const HeldSigpipe held;
    SmcInteractDone(Conn(connection_), canClose ? False : True);
    SmcSaveYourselfDone(Conn(connection_), True);
    IceFlush(SmcGetIceConnection(Conn(connection_)));
}

} // namespace platform::qt
