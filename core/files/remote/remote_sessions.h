// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/remote/sftp_session.h"

#include <functional>
#include <memory>

namespace quirna {

// The ssh client every remote file is reached with: SshCommand::fromEnvironment() unless set
// (the window sets its askpass helper).
void SetRemoteSshCommand(const SshCommand& command);
SshCommand RemoteSshCommand();

// A session lent out for one piece of work, used by one thread at a time. Sessions are kept for
// the next work on the same host and port after the lease ends, unless their connection was lost:
// a log followed once a second costs one request, not a login.
class SessionLease {
  public:
    SessionLease(const RemoteLocation& where, FileAction action);
    ~SessionLease();
    SessionLease(SessionLease&&) = default;
    SftpSession& operator*() const { return *session_; }
    SftpSession* operator->() const { return session_.get(); }
    // Whether the session had served earlier work: its connection may have dropped since.
    bool reused() const { return reused_; }

  private:
    std::unique_ptr<SftpSession> session_;
    bool reused_ = false;
};

// Runs work with a session to the location's host. A kept session whose connection dropped
// meanwhile is replaced by a new one and the work tried once more, quietly.
template <typename Work>
auto WithRemoteSession(const RemoteLocation& where, FileAction action, Work work) {
    SessionLease lease(where, action);
    if (!lease.reused())
        return work(*lease);
    try {
        return work(*lease);
    } catch (const Failure& failure) {
        if (failure.number() != Failure::kConnectionLost || !lease->lost())
            throw;
    }
    SessionLease fresh(where, action);
    return work(*fresh);
}

// Closes every kept session (at the end of the program, and in tests).
void CloseRemoteSessions();

} // namespace quirna
