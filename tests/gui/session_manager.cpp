// SPDX-License-Identifier: MIT
#include "session_manager.h"

#include <QSocketNotifier>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <csignal>
#include <cstdlib>

// The header's InteractStyle values go straight to SmsSaveYourself as libSM interact styles, so
// the build fails if the two ever differ.
static_assert(SessionManager::InteractNone == SmInteractStyleNone &&
              SessionManager::InteractErrors == SmInteractStyleErrors &&
              SessionManager::InteractAny == SmInteractStyleAny);

// One listening ICE transport. Its notifier fires when a client connects, while object itself
// stays part of the array that the destructor frees.
struct SessionManager::Listener {
    IceListenObj object;
    std::unique_ptr<QSocketNotifier> notifier;
};

// One accepted ICE connection. open turns false once Process sees a non-success status; after that
// Process ignores it and the destructor does not close it.
struct SessionManager::Connection {
    IceConn ice;
    std::unique_ptr<QSocketNotifier> notifier;
    bool open = true;
};

// Per-client state handed to libSM as the data pointer of every callback, so it must not move;
// clients_ holds it by unique_ptr and only ever appends, so the index a test uses stays valid.
struct SessionManager::Client {
    SessionManager* manager = nullptr;
    SmsConn sms = nullptr;
    QString id;
    QStringList events;
    QStringList restartCommand;
    bool shutdown = false;  // the last save-yourself sent
    bool cancelled = false; // and the client cancelled it
};

namespace {

// Accepts every host, both for SmsInitialize and for host-based ICE authentication; only the
// choice of listeners in the constructor keeps connections local.
Bool AnyHost(char*) { return True; }
// Installed in place of the default ICE IO error handler, so a broken connection shows up as
// IceProcessMessagesIOError in Process, which cleans it up.
void IgnoreIoError(IceConn) {}

// Property values are counted bytes, not NUL-terminated, so the length is passed explicitly.
QString Text(const SmPropValue& value)
{
    return QString::fromLocal8Bit(static_cast<const char*>(value.value), value.length);
}

} // namespace

// Static libSM callbacks, made a friend of SessionManager so they can reach issuedIds_ and
// clients_; each finds its Client through the data pointer set in NewClient.
struct Callbacks {
    using Client = SessionManager::Client;
    static Client& Of(SmPointer data) { return *static_cast<Client*>(data); }

    // A client without a previous id gets a fresh one; one naming an id this manager issued keeps
    // it. For example, a restart with previous id "X" after "X" was issued is answered "X", while
    // one naming an id never issued gets 0 and is refused.
    static Status RegisterClient(SmsConn sms, SmPointer data, char* previousId)
    {
        Client& client = Of(data);
        const QString previous = previousId ? QString::fromLatin1(previousId) : QString();
        // The callback owns previousId, so it is freed here once copied.
        std::free(previousId);
        // An unknown id is refused; the client then registers anew.
        if (!previous.isEmpty() && !client.manager->issuedIds_.contains(previous)) {
            client.events << "register refused previous=" + previous;
            return 0;
        }
        // Only a new client needs a generated id; a known previous id is reused as it is.
        char* id = previous.isEmpty() ? SmsGenerateClientID(sms) : nullptr;
        client.id = id ? QString::fromLatin1(id) : previous;
        std::free(id);
        // Recorded so a later registration naming this id is accepted; an id may appear more than
        // once after re-registrations.
        client.manager->issuedIds_ << client.id;
        client.events << "register previous=" + previous + " id=" + client.id;
        // The Latin-1 copy is held in reply for the call, which takes a non-const char*.
        QByteArray reply = client.id.toLatin1();
        SmsRegisterClientReply(sms, reply.data());
        return 1;
    }

    // Each request is granted at once, whatever dialog type the client asked for.
    static void InteractRequest(SmsConn sms, SmPointer data, int)
    {
        Of(data).events << "interact-request";
        SmsInteract(sms);
    }

    // A cancel marks the client so SaveYourselfDone sends no Die, and tells the client the
    // shutdown is off.
    static void InteractDone(SmsConn sms, SmPointer data, Bool cancel)
    {
        Client& client = Of(data);
        client.events << QString("interact-done cancel=%1").arg(cancel ? 1 : 0);
        if (!cancel) return;
        client.cancelled = true;
        SmsShutdownCancelled(sms);
    }

    // Requests from the client are only logged; no SaveYourself is sent in answer.
    static void SaveYourselfRequest(SmsConn, SmPointer data, int, Bool, int, Bool, Bool)
    {
        Of(data).events << "save-yourself-request";
    }

    // Phase 2 is granted at once, as no other clients are waited for.
    static void Phase2Request(SmsConn sms, SmPointer data)
    {
        Of(data).events << "phase2-request";
        SmsSaveYourselfPhase2(sms);
    }

    // A checkpoint is confirmed with SaveComplete. A shutdown gets Die unless it was cancelled, in
    // which case nothing more is sent, since SmsShutdownCancelled already went out.
    static void SaveYourselfDone(SmsConn sms, SmPointer data, Bool success)
    {
        Client& client = Of(data);
        client.events << QString("save-yourself-done success=%1").arg(success ? 1 : 0);
        // A shutdown nobody cancelled goes on: the client is told to end.
        if (!client.shutdown)
            SmsSaveComplete(sms);
        else if (!client.cancelled)
            SmsDie(sms);
    }

    // The SmsConn is released and sms cleared, so SaveYourself, Die and the destructor skip this
    // client; the ICE connection is then closed without shutdown negotiation.
    static void CloseConnection(SmsConn sms, SmPointer data, int count, char** reasons)
    {
        Client& client = Of(data);
        client.events << "close";
        SmFreeReasons(count, reasons);
        IceConn ice = SmsGetIceConnection(sms);
        SmsCleanUp(sms);
        client.sms = nullptr;
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
    }

    // Only the restart command is kept, replaced whole on each set. Every property and the array
    // itself are freed here as they are handed over.
    static void SetProperties(SmsConn, SmPointer data, int count, SmProp** properties)
    {
        Client& client = Of(data);
        for (int i = 0; i < count; ++i) {
            if (qstrcmp(properties[i]->name, SmRestartCommand) == 0) {
                client.restartCommand.clear();
                for (int v = 0; v < properties[i]->num_vals; ++v) client.restartCommand << Text(properties[i]->vals[v]);
            }
            SmFreeProperty(properties[i]);
        }
        std::free(properties);
    }

    // Deletions are not applied; only the names handed over are freed.
    static void DeleteProperties(SmsConn, SmPointer, int count, char** names)
    {
        for (int i = 0; i < count; ++i) std::free(names[i]);
        std::free(names);
    }

    // Always answers with an empty property list.
    static void GetProperties(SmsConn sms, SmPointer) { SmsReturnProperties(sms, 0, nullptr); }

    // Runs for each new XSMP connection. It allocates the Client whose address becomes the data of
    // every callback, selects all ten callbacks through mask, and stores the client in clients_
    // before RegisterClient has run. Returning 1 accepts.
    static Status NewClient(SmsConn sms, SmPointer managerData, unsigned long* mask, SmsCallbacks* callbacks,
                            char** failureReason)
    {
        *failureReason = nullptr;
        auto* manager = static_cast<SessionManager*>(managerData);
        auto client = std::make_unique<Client>();
        client->manager = manager;
        client->sms = sms;
        SmPointer data = client.get();
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
                SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
                SmsGetPropertiesProcMask;
        callbacks->register_client = {RegisterClient, data};
        callbacks->interact_request = {InteractRequest, data};
        callbacks->interact_done = {InteractDone, data};
        callbacks->save_yourself_request = {SaveYourselfRequest, data};
        callbacks->save_yourself_phase2_request = {Phase2Request, data};
        callbacks->save_yourself_done = {SaveYourselfDone, data};
        callbacks->close_connection = {CloseConnection, data};
        callbacks->set_properties = {SetProperties, data};
        callbacks->delete_properties = {DeleteProperties, data};
        callbacks->get_properties = {GetProperties, data};
        manager->clients_.push_back(std::move(client));
        return 1;
    }
};

// Sets up libSM with NewClient as the connection hook, then listens on every ICE transport and
// keeps only the local ones. If any step fails, error_ is set and address_ stays empty.
SessionManager::SessionManager()
{
    // A client may be gone before its socket says so.
    std::signal(SIGPIPE, SIG_IGN);
    IceSetIOErrorHandler(IgnoreIoError);
    // Both setup calls write their failure text into this buffer.
    char error[256] = {};
    if (!SmsInitialize(const_cast<char*>("cubedemo4-tests"), const_cast<char*>("1.0"), Callbacks::NewClient, this,
                       AnyHost, int(sizeof error), error)) {
        error_ = QString::fromLocal8Bit(error);
        return;
    }
    int count = 0;
    IceListenObj* objects = nullptr;
    if (!IceListenForConnections(&count, &objects, int(sizeof error), error)) {
        error_ = QString::fromLocal8Bit(error);
        return;
    }
    // The whole array is kept for IceFreeListenObjs, including the transports skipped below.
    listenObjs_ = objects;
    listenCount_ = count;
    QStringList local;
    for (int i = 0; i < count; ++i) {
        // Host-based authentication always succeeds, so a client with no authentication data is
        // still accepted.
        IceSetHostBasedAuthProc(objects[i], AnyHost);
        char* name = IceGetListenConnectionString(objects[i]);
        const QString address = QString::fromLatin1(name);
        std::free(name);
        // Unix sockets only: nothing from outside the machine.
        if (!address.startsWith("local/") && !address.startsWith("unix/")) continue;
        local << address;
        auto listener = std::make_unique<Listener>();
        listener->object = objects[i];
        listener->notifier =
            std::make_unique<QSocketNotifier>(IceGetListenConnectionNumber(objects[i]), QSocketNotifier::Read);
        Listener* raw = listener.get();
        // raw stays valid because listeners_ owns the Listener until destruction, and a vector
        // that grows moves only the unique_ptr, not its target.
        QObject::connect(listener->notifier.get(), &QSocketNotifier::activated, [this, raw] { Accept(*raw); });
        listeners_.push_back(std::move(listener));
    }
    // Two local transports A and B give "A,B", the comma-separated form SESSION_MANAGER takes.
    address_ = local.join(',');
    if (address_.isEmpty()) error_ = "no local listener";
}

SessionManager::~SessionManager()
{
    // The protocol first: a connection still in use is not freed.
    for (auto& client : clients_)
        if (client->sms) SmsCleanUp(client->sms);
    // The notifier goes first so no activation reaches Process for a connection being closed.
    for (auto& connection : connections_) {
        connection->notifier.reset();
        if (!connection->open) continue;
        IceSetShutdownNegotiation(connection->ice, False);
        IceCloseConnection(connection->ice);
    }
    listeners_.clear();
    // listenObjs_ is stored as void* in the header, so it is cast back before freeing.
    if (listenObjs_) IceFreeListenObjs(listenCount_, static_cast<IceListenObj*>(listenObjs_));
}

// Only the socket accept happens here; the ICE and XSMP setup continues in Process as messages
// arrive, and that is where NewClient runs.
void SessionManager::Accept(Listener& listener)
{
    IceAcceptStatus status;
    IceConn ice = IceAcceptConnection(listener.object, &status);
    // A failed accept leaves no Connection entry behind.
    if (!ice || status != IceAcceptSuccess) return;
    auto connection = std::make_unique<Connection>();
    connection->ice = ice;
    connection->notifier = std::make_unique<QSocketNotifier>(IceConnectionNumber(ice), QSocketNotifier::Read);
    Connection* raw = connection.get();
    QObject::connect(connection->notifier.get(), &QSocketNotifier::activated, [this, raw] { Process(*raw); });
    connections_.push_back(std::move(connection));
}

void SessionManager::Process(Connection& connection)
{
    if (!connection.open) return;
    const IceProcessMessagesStatus status = IceProcessMessages(connection.ice, nullptr, nullptr);
    // Any other status ends the connection for good. Only an IO error is closed here; the closed
    // status means processing already closed it, for example through CloseConnection.
    if (status == IceProcessMessagesSuccess) return;
    connection.notifier->setEnabled(false);
    connection.open = false;
    if (status == IceProcessMessagesIOError) {
        // Each client on the failed connection gets "io-error", and its SmsConn is released so
        // that later calls on it do nothing.
        for (auto& client : clients_) {
            if (!client->sms || SmsGetIceConnection(client->sms) != connection.ice) continue;
            client->events << "io-error";
            SmsCleanUp(client->sms);
            client->sms = nullptr;
        }
        IceSetShutdownNegotiation(connection.ice, False);
        IceCloseConnection(connection.ice);
    }
}

// at() throws std::out_of_range for an index outside 0 to ClientCount()-1.
QStringList SessionManager::Events(int client) const { return clients_.at(std::size_t(client))->events; }
QString SessionManager::ClientId(int client) const { return clients_.at(std::size_t(client))->id; }
QStringList SessionManager::RestartCommand(int client) const
{
    return clients_.at(std::size_t(client))->restartCommand;
}

// shutdown and cancelled are reset for each request, so SaveYourselfDone decides from this request
// alone. The flush sends the message without waiting for more output.
void SessionManager::SaveYourself(int client, bool shutdown, InteractStyle style)
{
    Client& c = *clients_.at(std::size_t(client));
    if (!c.sms) return;
    c.shutdown = shutdown;
    c.cancelled = false;
    SmsSaveYourself(c.sms, SmSaveGlobal, shutdown ? True : False, style, False);
    IceFlush(SmsGetIceConnection(c.sms));
}

// Does nothing for a client whose connection is gone.
void SessionManager::Die(int client)
{
    Client& c = *clients_.at(std::size_t(client));
    if (!c.sms) return;
    SmsDie(c.sms);
    IceFlush(SmsGetIceConnection(c.sms));
}
