// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/remote/sftp_session.h"

#include <cerrno>
#include <unistd.h>

namespace quirna {
namespace {

// readAvailable waits at most this long per turn, so the cancel callback is polled about ten times
// a second even while ssh writes nothing.
constexpr int kWaitSliceMs = 100;

// Paths go to the server as their UTF-8 bytes.
QByteArray pathBytes(const QString& path) {
    return path.toUtf8();
}

} // namespace

QString sshReport(const QByteArray& stderrBytes) {
    QStringList lines = QString::fromUtf8(stderrBytes).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    // Lines made only of spaces become empty only after trimming, after SkipEmptyParts has already
    // passed them, so they are dropped here.
    lines.removeAll(QString());
    // A changed host key comes with a long warning; its last lines say what ssh did.
    constexpr qsizetype kLines = 12;
    if (lines.size() > kLines)
        lines = lines.mid(lines.size() - kLines);
    return lines.join(u'\n');
}

// A session that gets through construction has a running ssh process and a parsed version reply;
// every failure on the way throws a Failure naming the location.
SftpSession::SftpSession(const RemoteLocation& where, const SshCommand& command, FileAction action,
                         Cancelled cancelled)
    : where_(where), action_(action), cancelled_(std::move(cancelled)),
      ssh_(std::make_unique<QProcess>()) {
    // An empty host, or one starting with "-" that could be read as a command-line option, is
    // refused before any process starts.
    if (where.host.isEmpty() || where.host.startsWith(u'-'))
        throw fileFailure(action, where.displayName(), Failure::kBadFileName,
                          QStringLiteral("ホスト名が正しくありません"));
    ssh_->setProgram(command.program);
    ssh_->setArguments(command.sftpArguments(where));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // SSH_ASKPASS_REQUIRE=force has ssh use the askpass program for its prompts instead of a
    // terminal.
    if (!command.askpass.isEmpty()) {
        environment.insert(QStringLiteral("SSH_ASKPASS"), command.askpass);
        environment.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
    }
    ssh_->setProcessEnvironment(environment);
    // Away from our terminal, ssh never prompts on it where nobody looks: it asks through
    // SSH_ASKPASS, or fails.
    ssh_->setChildProcessModifier([] { ::setsid(); });
    ssh_->start(QIODevice::ReadWrite | QIODevice::Unbuffered);
    // -1 waits without a time limit.
    if (!ssh_->waitForStarted(-1)) {
        lost_ = true;
        throw fileFailure(action, where.displayName(), Failure::kConnectionLost,
                          QStringLiteral("ssh を起動できません: %1").arg(command.program));
    }
    // The loop below returns only with a whole packet, because readAvailable throws when ssh ends,
    // the framing breaks, or the caller cancels; so the body dereferenced after it is never empty.
    ssh_->write(sftp::initPacket());
    const std::optional<QByteArray> body = [&]() -> std::optional<QByteArray> {
        for (;;) {
            if (auto packet = splitter_.next())
                return packet;
            readAvailable();
        }
    }();
    const auto version = sftp::parseVersion(*body);
    // A reply that fails to parse, or a server version below sftp::kVersion, ends the session as
    // lost.
    if (!version || version->version < sftp::kVersion) {
        lost_ = true;
        throw fileFailure(action, where.displayName(), Failure::kConnectionLost,
                          QStringLiteral("SFTP サーバーの応答が正しくありません"));
    }
    version_ = *version;
}

// Nothing is done if ssh already ended. Otherwise the process gets two seconds to exit after its
// input closes; if it is still running, it is killed and given two seconds more.
SftpSession::~SftpSession() {
    if (ssh_->state() == QProcess::NotRunning)
        return;
    // The end of its input ends sftp-server and then ssh; a hung one is killed.
    ssh_->closeWriteChannel();
    if (!ssh_->waitForFinished(2000)) {
        ssh_->kill();
        ssh_->waitForFinished(2000);
    }
}

// The session's location with only its path replaced, used to name files in failure messages.
QString SftpSession::remoteName(const QString& path) const {
    RemoteLocation named = where_;
    named.path = path;
    return named.displayName();
}

// Marks the session lost so that every later send or readAvailable throws at once. It kills ssh if
// it is still running and then throws a connection-lost Failure that carries the tail of ssh's
// stderr, when there is any.
void SftpSession::throwConnectionLost() {
    lost_ = true;
    if (ssh_->state() != QProcess::NotRunning) {
        ssh_->kill();
        ssh_->waitForFinished(2000);
    }
    // Reading stderr after the process has ended also collects the last lines ssh wrote before it
    // exited.
    stderr_ += ssh_->readAllStandardError();
    QString report = sshReport(stderr_);
    if (report.isEmpty())
        report = QStringLiteral("接続が切れました");
    else
        report = QStringLiteral("接続が切れました。ssh の報告: %1").arg(report);
    throw fileFailure(action_, where_.displayName(), Failure::kConnectionLost, report);
}

// Takes what ssh has written, waiting for it when there is nothing yet.
void SftpSession::readAvailable() {
    // A lost session throws before reading anything. stderr is drained on every turn along with
    // stdout.
    if (lost_)
        throwConnectionLost();
    for (;;) {
        const QByteArray bytes = ssh_->readAllStandardOutput();
        stderr_ += ssh_->readAllStandardError();
        if (!bytes.isEmpty()) {
            splitter_.append(bytes);
            // Once the splitter reports broken framing, no later packet boundary can be trusted,
            // so the connection is treated as lost.
            if (splitter_.broken())
                throwConnectionLost();
            return;
        }
        if (ssh_->state() == QProcess::NotRunning)
            throwConnectionLost();
        // Cancelling throws kCancelled without setting lost_, and only on a turn where nothing
        // arrived.
        if (cancelled_ && cancelled_())
            throw Failure(Failure::kCancelled, QString());
        ssh_->waitForReadyRead(kWaitSliceMs);
    }
}

// Writes the request without waiting for its reply, which wait(id) collects later. Ids rise by one
// for each request and wrap around as quint32.
quint32 SftpSession::send(const std::function<QByteArray(quint32 id)>& build) {
    if (lost_)
        throwConnectionLost();
    const quint32 id = nextId_++;
    ssh_->write(build(id));
    return id;
}

// Replies carrying other ids are parked in replies_ until their own wait asks for them, so callers
// can wait for outstanding requests in any order. A reply that does not parse ends the session as
// lost.
sftp::Reply SftpSession::wait(quint32 id) {
    for (;;) {
        if (auto found = replies_.find(id); found != replies_.end()) {
            sftp::Reply reply = std::move(*found);
            replies_.erase(found);
            return reply;
        }
        // Every whole packet already buffered is taken before any more is read from ssh.
        while (auto body = splitter_.next()) {
            auto reply = sftp::parseReply(*body);
            if (!reply)
                throwConnectionLost();
            if (reply->id == id)
                return std::move(*reply);
            replies_.insert(reply->id, std::move(*reply));
        }
        if (splitter_.broken())
            throwConnectionLost();
        readAvailable();
    }
}

Failure SftpSession::statusFailure(const sftp::Reply& reply, FileAction action,
                                   const QString& path) const {
    const QString name = remoteName(path);
    // Any non-status reply, where a status was expected, is reported as a device I/O failure.
    if (reply.type != sftp::kStatus)
        return fileFailure(action, name, Failure::kDeviceIo,
                           QStringLiteral("SFTP サーバーの応答が正しくありません"));
    switch (reply.status) {
    // Missing files and denied access become failures built from ENOENT and EACCES, so they read
    // like local file errors.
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

// A missing file gives nullopt instead of throwing; any other status throws.
std::optional<sftp::Attributes> SftpSession::stat(const QString& path, FileAction action) {
    const sftp::Reply reply =
        wait(send([&](quint32 id) { return sftp::pathPacket(sftp::kStat, id, pathBytes(path)); }));
    if (reply.type == sftp::kAttrs)
        return reply.attrs;
    if (reply.type == sftp::kStatus && reply.status == sftp::kNoSuchFile)
        return std::nullopt;
    throw statusFailure(reply, action, path);
}

// The handle is the opaque payload of the server's handle reply, which fstat, close and fsync take
// back.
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

bool SftpSession::fsync(const QByteArray& handle, FileAction action, const QString& path) {
    static constexpr char kFsync[] = "fsync@openssh.com";
    if (!offers(kFsync))
        return false;
    expectOk(wait(send([&](quint32 id) { return sftp::extendedPacket(id, kFsync, {handle}); })),
             action, path);
    return true;
}

} // namespace quirna
