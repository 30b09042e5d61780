// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/remote/sftp_session.h"

#include <QFile>

#include <atomic>
#include <cerrno>

namespace quirna {
namespace {

// Length of one wait in readAvailable. Cancellation is checked only after a slice that brought
// nothing, so a cancel on a quiet connection takes effect within about this many milliseconds.
constexpr int kWaitSliceMs = 100;

// The long work whose キャンセル ends every session's wait (see CancelRemoteWaits).
std::atomic<const WorkProgress*> cancellingWork{nullptr};

// Paths go to the server as their UTF-8 bytes.
QByteArray pathBytes(const QString& path) {
    return path.toUtf8();
}

} // namespace

QString sshReport(const QByteArray& stderrBytes) {
    QStringList lines = QString::fromUtf8(stderrBytes).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    // Trimming turns a line of blanks into an empty string, which SkipEmptyParts did not catch.
    lines.removeAll(QString());
    // A changed host key comes with a long warning; its last lines say what ssh did.
    constexpr qsizetype kLines = 12;
    if (lines.size() > kLines)
        lines = lines.mid(lines.size() - kLines);
    return lines.join(u'\n');
}

// Checks the host, spawns ssh, queues INIT and blocks until the first whole packet, which must be
// a VERSION of at least kVersion. Each failure throws, so no half-made session is ever returned.
SftpSession::SftpSession(const RemoteLocation& where, const SshCommand& command, FileAction action,
                         Cancelled cancelled)
    : where_(where), action_(action), cancelled_(std::move(cancelled)) {
    // An empty host, or one starting with '-', is refused before any process starts.
    if (where.host.isEmpty() || where.host.startsWith(u'-'))
        throw fileFailure(action, where.displayName(), Failure::kBadFileName,
                          QStringLiteral("ホスト名が正しくありません"));
    std::vector<std::pair<QByteArray, QByteArray>> environment;
    // These names replace any inherited variables of the same names (see SshProcess::start).
    // Without an askpass program, none of them is set.
    if (!command.askpass.isEmpty()) {
        environment.emplace_back("SSH_ASKPASS", QFile::encodeName(command.askpass));
        environment.emplace_back("SSH_ASKPASS_REQUIRE", "force");
        environment.emplace_back("QUIRNA_ASKPASS", "1"); // the askpass helper is QUIRNA itself
    }
    if (!ssh_.start(command.program, command.sftpArguments(where), environment)) {
        lost_ = true;
        throw fileFailure(
            action, where.displayName(), Failure::kConnectionLost,
            QStringLiteral("ssh を起動できません: %1 (%2)").arg(command.program, ssh_.errorText()));
    }
    // INIT is only queued here; the pump inside readAvailable sends it while waiting for the
    // reply.
    ssh_.write(sftp::initPacket());
    std::optional<QByteArray> body;
    // Ends only with a whole packet, or with a throw from readAvailable on a lost connection, a
    // broken stream or a cancel.
    while (!(body = splitter_.next()))
        readAvailable();
    // A first packet that is not a VERSION, or one with an older version, counts as a failed
    // connection. connected_ is still false, so the message says the host could not be reached.
    const auto version = sftp::parseVersion(*body);
    if (!version || version->version < sftp::kVersion)
        throwConnectionLost();
    version_ = *version;
    // From here on, a lost connection is reported as dropped rather than never made.
    connected_ = true;
}

SftpSession::~SftpSession() = default;

// Copies the location with only the path swapped, so a message names the remote file on this host.
QString SftpSession::remoteName(const QString& path) const {
    RemoteLocation named = where_;
    named.path = path;
    return named.displayName();
}

// Kills ssh before reading its stderr, because kill() drains the pipe first. Setting lost_ makes
// every later send or readAvailable throw the same way at once.
void SftpSession::throwConnectionLost() {
    lost_ = true;
    ssh_.kill();
    // Before the server's VERSION nothing was connected: a refused host key, a host out of reach.
    QString report =
        connected_ ? QStringLiteral("接続が切れました") : QStringLiteral("接続できません");
    const QString said = sshReport(ssh_.errorOutput());
    if (!said.isEmpty())
        report += QStringLiteral("。ssh の報告: ") + said;
    throw fileFailure(action_, where_.displayName(), Failure::kConnectionLost, report);
}

// Sends what is queued and takes what ssh has written, waiting for it when there is nothing yet.
void SftpSession::readAvailable() {
    if (lost_)
        throwConnectionLost();
    // Each slice waits up to kWaitSliceMs. Arriving bytes end the call; an empty slice checks for
    // cancellation and waits again.
    for (;;) {
        arrived_.clear();
        if (!ssh_.pump(arrived_, kWaitSliceMs))
            throwConnectionLost();
        if (!arrived_.isEmpty()) {
            splitter_.append(arrived_);
            // A zero or oversize length leaves the stream with no way to find the next packet
            // boundary, so the session ends.
            if (splitter_.broken())
                throwConnectionLost();
            return;
        }
        // A cancelled wait leaves a request unanswered, and its late reply would still be in the
        // stream. So ssh is killed and the session marked lost, rather than kept for reuse.
        if (cancelRequested()) {
            lost_ = true;
            ssh_.kill();
            throw Failure(Failure::kCancelled, QString());
        }
    }
}

// True when either the session's own callback or the CancelRemoteWaits registered now asks to
// stop.
bool SftpSession::cancelRequested() const {
    const WorkProgress* work = cancellingWork.load(std::memory_order_acquire);
    return (cancelled_ && cancelled_()) || (work && work->CancelRequested());
}

// Registers this work and keeps the one it displaced, so nested scopes restore each other in
// reverse order.
CancelRemoteWaits::CancelRemoteWaits(const WorkProgress& progress)
    : outer_(cancellingWork.exchange(&progress, std::memory_order_acq_rel)) {}

CancelRemoteWaits::~CancelRemoteWaits() {
    cancellingWork.store(outer_, std::memory_order_release);
}

// Ids count up from 1, one per request, and are never reused until the counter wraps.
quint32 SftpSession::send(const std::function<QByteArray(quint32 id)>& build) {
    if (lost_)
        throwConnectionLost();
    const quint32 id = nextId_++;
    ssh_.write(build(id));
    // Whatever the pipe takes now goes: the server works while the next request is made.
    arrived_.clear();
    if (!ssh_.pump(arrived_, 0))
        throwConnectionLost();
    splitter_.append(arrived_);
    return id;
}

// Looks first in replies stashed earlier, then in packets already split, and reads more only when
// neither holds the id. For example, after send 5, send 6 and wait(6), reply 5 is stashed, and
// wait(5) then returns it without reading.
sftp::Reply SftpSession::wait(quint32 id) {
    for (;;) {
        if (auto found = replies_.find(id); found != replies_.end()) {
            sftp::Reply reply = std::move(*found);
            replies_.erase(found);
            return reply;
        }
        while (auto body = splitter_.next()) {
            auto reply = sftp::parseReply(*body);
            // One unparseable body means the stream can no longer be trusted, so the whole session
            // ends.
            if (!reply)
                throwConnectionLost();
            if (reply->id == id)
                return std::move(*reply);
            replies_.insert(reply->id, std::move(*reply));
        }
        // next() gives nothing both for an incomplete packet and for a broken stream. The broken
        // case is caught here before blocking.
        if (splitter_.broken())
            throwConnectionLost();
        readAvailable();
    }
}

// Turns a reply into a Failure naming the remote file. A reply of the wrong type, such as a HANDLE
// where ATTRS was expected, is reported as a bad server response.
Failure SftpSession::statusFailure(const sftp::Reply& reply, FileAction action,
                                   const QString& path) const {
    const QString name = remoteName(path);
    if (reply.type != sftp::kStatus)
        return fileFailure(action, name, Failure::kDeviceIo,
                           QStringLiteral("SFTP サーバーの応答が正しくありません"));
    switch (reply.status) {
    case sftp::kNoSuchFile:
        return fileFailure(action, name, ENOENT);
    case sftp::kPermissionDenied:
        return fileFailure(action, name, EACCES);
    case sftp::kEof:
        return fileFailure(action, name, Failure::kInputPastEnd,
                           QStringLiteral("ファイルの終わりを越えました"));
    case sftp::kOpUnsupported:
        return fileFailure(action, name, Failure::kPathFileAccess,
                           QStringLiteral("サーバーがこの操作に対応していません"));
    case sftp::kNoConnection:
    case sftp::kConnectionLost:
        return fileFailure(action, name, Failure::kConnectionLost,
                           QStringLiteral("接続が切れました"));
    default:
        // sftp-server says only "Failure" for any other error number (a full disk, a folder).
        return fileFailure(action, name, Failure::kDeviceIo,
                           QStringLiteral("サーバーで操作が失敗しました (%1)")
                               .arg(QString::fromUtf8(reply.message)));
    }
}

void SftpSession::expectOk(const sftp::Reply& reply, FileAction action, const QString& path) const {
    if (reply.type != sftp::kStatus || reply.status != sftp::kOk)
        throw statusFailure(reply, action, path);
}

// STAT, not LSTAT, so a symbolic link reports its target. A missing file gives nullopt, and any
// other status throws.
std::optional<sftp::Attributes> SftpSession::stat(const QString& path, FileAction action) {
    const sftp::Reply reply =
        wait(send([&](quint32 id) { return sftp::pathPacket(sftp::kStat, id, pathBytes(path)); }));
    if (reply.type == sftp::kAttrs)
        return reply.attrs;
    if (reply.type == sftp::kStatus && reply.status == sftp::kNoSuchFile)
        return std::nullopt;
    throw statusFailure(reply, action, path);
}

// The handle is the server's opaque bytes, passed as-is to fstat, close and the other handle
// requests.
QByteArray SftpSession::open(const QString& path, quint32 flags, const sftp::Attributes& attrs,
                             FileAction action) {
    const sftp::Reply reply =
        wait(send([&](quint32 id) { return sftp::openPacket(id, pathBytes(path), flags, attrs); }));
    if (reply.type != sftp::kHandle)
        throw statusFailure(reply, action, path);
    return reply.payload;
}

sftp::Attributes SftpSession::fstat(const QByteArray& handle, FileAction action,
                                    const QString& path) {
    const sftp::Reply reply =
        wait(send([&](quint32 id) { return sftp::handlePacket(sftp::kFstat, id, handle); }));
    if (reply.type != sftp::kAttrs)
        throw statusFailure(reply, action, path);
    return reply.attrs;
}

void SftpSession::close(const QByteArray& handle, FileAction action, const QString& path) {
    expectOk(wait(send([&](quint32 id) { return sftp::handlePacket(sftp::kClose, id, handle); })),
             action, path);
}

void SftpSession::remove(const QString& path) {
    expectOk(wait(send(
                 [&](quint32 id) { return sftp::pathPacket(sftp::kRemove, id, pathBytes(path)); })),
             FileAction::Remove, path);
}

// Refused locally, with no request sent, when VERSION did not list the extension. The failure
// names the destination.
void SftpSession::replace(const QString& from, const QString& to, FileAction action) {
    static constexpr char kPosixRename[] = "posix-rename@openssh.com";
    if (!offers(kPosixRename))
        throw fileFailure(action, remoteName(to), Failure::kPathFileAccess,
                          QStringLiteral("サーバーが置き換えの名前変更に対応していません"));
    expectOk(wait(send([&](quint32 id) {
                 return sftp::extendedPacket(id, kPosixRename, {pathBytes(from), pathBytes(to)});
             })),
             action, to);
}

// Returns false without sending anything when the extension is absent; a STATUS other than OK
// still throws.
bool SftpSession::fsync(const QByteArray& handle, FileAction action, const QString& path) {
    static constexpr char kFsync[] = "fsync@openssh.com";
    if (!offers(kFsync))
        return false;
    expectOk(wait(send([&](quint32 id) { return sftp::extendedPacket(id, kFsync, {handle}); })),
             action, path);
    return true;
}

} // namespace quirna
