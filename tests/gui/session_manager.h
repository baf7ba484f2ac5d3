// SPDX-License-Identifier: MIT
#pragma once

// A small X session manager (XSMP, through libSM) for tests: it registers
// clients, records what they say, grants every interaction request, and
// sends what the test asks for. As a real one, it ends the clients of a
// shutdown nobody cancelled (Die once saved) and confirms a checkpoint
// (SaveComplete). Runs on the test's event loop.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class SessionManager {
public:
    struct Client;

    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // The SESSION_MANAGER value clients connect to; empty if listening failed.
    QString Address() const { return address_; }
    QString Error() const { return error_; }

    // The clients registered so far, oldest first.
    int ClientCount() const { return int(clients_.size()); }
    // What client i said, one line each: "register previous=P id=I",
    // "interact-request", "interact-done cancel=0|1",
    // "save-yourself-done success=0|1", "close".
    QStringList Events(int client) const;
    QString ClientId(int client) const;
    // As the client last set it.
    QStringList RestartCommand(int client) const;

    // XSMP's interact styles.
    enum InteractStyle { InteractNone = 0, InteractErrors = 1, InteractAny = 2 };

    // Sends SaveYourself (global save, not fast) to client i.
    void SaveYourself(int client, bool shutdown, InteractStyle style);
    void Die(int client);

private:
    friend struct Callbacks;
    struct Listener;
    struct Connection;
    void Accept(Listener& listener);
    void Process(Connection& connection);

    QString address_;
    QString error_;
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<std::unique_ptr<Client>> clients_;
    QStringList issuedIds_;
    void* listenObjs_ = nullptr; // IceListenObj*
    int listenCount_ = 0;
};
