// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/file_failure.h"
#include "core/files/remote/remote_location.h"
#include "core/files/remote/sftp_packets.h"
#include "core/files/remote/ssh_process.h"
#include "core/platform/failure.h"
#include "core/platform/ui_services.h"

#include <QHash>

#include <functional>
#include <memory>

namespace quirna {

// One SFTP conversation with a host over the user's own ssh client (`ssh -T -s -- host sftp`),
// so ~/.ssh/config, the agent, ProxyJump and ControlMaster all apply and ssh checks the host
// key. Requests go out as soon as they are made and replies are matched by id, so several may be
// outstanding. Blocking: each call waits for what it needs. Used by one thread at a time, not
// necessarily the same one.
// A failure throws Failure: a status as the file operation's message for the remote name, and a
// connection that failed or dropped as Failure::kConnectionLost with what ssh said on stderr.
class SftpSession {
  public:
    // Checked while waiting for the server, about every 100 ms: true ends the wait with
    // Failure::kCancelled (a hung network, or the user's キャンセル), and the session is given up
    // (its ssh stopped, as after a lost connection): a request left unanswered must not hold up
    // the next work.
    using Cancelled = std::function<bool()>;

    // Starts ssh and exchanges INIT and VERSION; `action` names the failure when it cannot.
    SftpSession(const RemoteLocation& where, const SshCommand& command, FileAction action,
                Cancelled cancelled = {});
    ~SftpSession();
    SftpSession(const SftpSession&) = delete;
    SftpSession& operator=(const SftpSession&) = delete;

    const RemoteLocation& location() const { return where_; }
    bool offers(QByteArrayView extension) const { return version_.offers(extension); }
    void setCancelled(Cancelled cancelled) { cancelled_ = std::move(cancelled); }
    // What a lost connection's failure says was being done.
    void setAction(FileAction action) { action_ = action; }
    // The ssh client's process (a test cuts the connection with it).
    qint64 sshProcessId() const { return ssh_.processId(); }
    bool lost() const { return lost_; }

    // Sends a request built for the next id; gives the id.
    quint32 send(const std::function<QByteArray(quint32 id)>& build);
    // Waits for the reply to `id`.
    sftp::Reply wait(quint32 id);

    // The requests, each waiting for its reply. Paths are the server's bytes, UTF-8.
    std::optional<sftp::Attributes> stat(const QString& path, FileAction action); // nullopt: none
    QByteArray open(const QString& path, quint32 flags, const sftp::Attributes& attrs,
                    FileAction action);
    sftp::Attributes fstat(const QByteArray& handle, FileAction action, const QString& path);
    void close(const QByteArray& handle, FileAction action, const QString& path);
    void remove(const QString& path);
    // posix-rename@openssh.com: replaces `to` in one step, as rename(2) does.
    void replace(const QString& from, const QString& to, FileAction action);
    // fsync@openssh.com, when the server offers it; false when it does not.
    bool fsync(const QByteArray& handle, FileAction action, const QString& path);

    // The failure of a STATUS that is not OK, for `path` on this host.
    Failure statusFailure(const sftp::Reply& reply, FileAction action, const QString& path) const;
    // Throws statusFailure unless the reply is a STATUS OK.
    void expectOk(const sftp::Reply& reply, FileAction action, const QString& path) const;
    QString remoteName(const QString& path) const;

  private:
    [[noreturn]] void throwConnectionLost();
    bool cancelRequested() const;
    void readAvailable();

    RemoteLocation where_;
    FileAction action_;
    Cancelled cancelled_;
    SshProcess ssh_;
    QByteArray arrived_;
    sftp::PacketSplitter splitter_;
    sftp::VersionReply version_;
    QHash<quint32, sftp::Reply> replies_;
    quint32 nextId_ = 1;
    bool lost_ = false;
    bool connected_ = false;
};

// While one lives, the キャンセル of its long work also ends any session's wait for its server, as
// the session's own Cancelled does: a read stalled in the middle of a chunk, or a connection that
// is still being made, ends promptly rather than at the next chunk. One at a time (long work
// runs one at a time); a nested one stands in for the outer one until it ends.
class CancelRemoteWaits {
  public:
    explicit CancelRemoteWaits(const WorkProgress& progress);
    ~CancelRemoteWaits();
    CancelRemoteWaits(const CancelRemoteWaits&) = delete;
    CancelRemoteWaits& operator=(const CancelRemoteWaits&) = delete;

  private:
    const WorkProgress* outer_;
};

// The Japanese text of what ssh said on stderr, for a message: its last lines, trimmed.
QString sshReport(const QByteArray& stderrBytes);

} // namespace quirna
