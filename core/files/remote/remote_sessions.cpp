// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/remote/remote_sessions.h"

#include <map>
#include <mutex>
#include <optional>

namespace quirna {
namespace {

// Every field is read and written only with the mutex held; the multimap lets several idle
// sessions to one host and port wait at once.
struct Pool {
    std::mutex mutex;
    std::optional<SshCommand> command;
    std::multimap<QString, std::unique_ptr<SftpSession>> idle;
};

Pool& pool() {
    static Pool instance;
    return instance;
}

// Port 0 and an explicit port give different keys ("h#0", "h#22"), so their sessions are never
// exchanged.
QString key(const RemoteLocation& where) {
    return where.destination() + u'#' + QString::number(where.port);
}

} // namespace

void SetRemoteSshCommand(const SshCommand& command) {
    std::lock_guard lock(pool().mutex);
    pool().command = command;
    pool().idle.clear(); // sessions of another client are not this one's
}

SshCommand RemoteSshCommand() {
    std::lock_guard lock(pool().mutex);
    // value_or evaluates fromEnvironment on every call, even when a command was set.
    return pool().command.value_or(SshCommand::fromEnvironment());
}

SessionLease::SessionLease(const RemoteLocation& where, FileAction action) {
    {
        std::lock_guard lock(pool().mutex);
        const auto found = pool().idle.find(key(where));
        if (found != pool().idle.end()) {
            session_ = std::move(found->second);
            pool().idle.erase(found);
            reused_ = true;
        }
    }
    // The new session is made after the lock is released: RemoteSshCommand takes the same
    // non-recursive mutex, and connecting does not hold up other threads.
    if (!session_)
        session_ = std::make_unique<SftpSession>(where, RemoteSshCommand(), action);
    session_->setAction(action);
}

SessionLease::~SessionLease() {
    // A moved-from lease has no session; a lost one is dropped rather than kept for reuse.
    if (!session_ || session_->lost())
        return;
    std::lock_guard lock(pool().mutex);
    pool().idle.emplace(key(session_->location()), std::move(session_));
}

void CloseRemoteSessions() {
    std::multimap<QString, std::unique_ptr<SftpSession>> closing;
    {
        std::lock_guard lock(pool().mutex);
        // The sessions are destroyed when `closing` leaves scope, after the lock is released.
        closing.swap(pool().idle);
    }
}

} // namespace quirna
