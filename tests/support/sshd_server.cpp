// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/sshd_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quirna::test {
namespace {

// Binds loopback with port 0 so the kernel picks a free port, then reads it back; the socket is
// closed before returning, and 0 comes back when bind or getsockname fails.
int freePort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

bool accepts(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool connected =
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

// The effective user's login name, which the client configuration sets as User so ssh logs in as
// the account running sshd; empty without a passwd entry.
QString userName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

// After a failed start the process is dropped, so the destructor only stops a server that came up,
// and error() tells why.
SshdServer::SshdServer() {
    if (!folder_.isValid())
        error_ = QStringLiteral("no temporary folder");
    else if (!start())
        sshd_.reset();
}

// Asks sshd to end first and kills it only if it has not finished within five seconds.
SshdServer::~SshdServer() {
    if (sshd_ && sshd_->state() != QProcess::NotRunning) {
        sshd_->terminate();
        if (!sshd_->waitForFinished(5000)) {
            sshd_->kill();
            sshd_->waitForFinished(5000);
        }
    }
}

// A timeout after 30 seconds or a nonzero exit keeps the program's standard error in error_ for
// the test's failure.
bool SshdServer::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        error_ =
            program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

// A failure is only noted in error_; start checks error_ once, after all files are written.
void SshdServer::writeFile(const char* name, const QByteArray& bytes) {
    QFile file(at(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        error_ = QStringLiteral("cannot write ") + at(name);
}

bool SshdServer::start() {
    const QString sshd = QStringLiteral("/usr/sbin/sshd");
    if (!QFile::exists(sshd)) {
        error_ = QStringLiteral("/usr/sbin/sshd is missing (package openssh-server)");
        return false;
    }
    // Three ed25519 keys with an empty passphrase (the empty argument after -N): the server's host
    // key, the client's key, and a key used only as the wrong host key in wrong_known_hosts.
    for (const char* key : {"host_key", "user_key", "other_key"}) {
        if (!run(QStringLiteral("ssh-keygen"),
                 QStringLiteral("-q -t ed25519 -C quirna -N").split(u' ')
                     << QString() << QStringLiteral("-f") << at(key)))
            return false;
    }
    QDir(folder_.path()).mkdir(QStringLiteral("files"));
    port_ = freePort();
    // Root login by key is allowed only when the tests run as root, since the client logs in as
    // the user running them.
    const bool root = ::geteuid() == 0;
    // As root sshd insists on its privilege separation folder.
    if (root)
        QDir().mkpath(QStringLiteral("/run/sshd"));
    const QString config =
        QStringLiteral("Port %1\n"
                       "ListenAddress 127.0.0.1\n"
                       "HostKey %2\n"
                       "PidFile %3\n"
                       "AuthorizedKeysFile %4\n"
                       "StrictModes no\n"
                       "UsePAM no\n"
                       "PasswordAuthentication no\n"
                       "KbdInteractiveAuthentication no\n"
                       "PermitRootLogin %5\n"
                       "Subsystem sftp internal-sftp\n"
                       "LogLevel ERROR\n")
            .arg(port_)
            .arg(at("host_key"), at("sshd.pid"), at("user_key.pub"),
                 root ? QStringLiteral("prohibit-password") : QStringLiteral("no"));
    writeFile("sshd_config", config.toUtf8());
    const QByteArray hostKey = [&] {
        QFile file(at("host_key.pub"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }();
    const QByteArray otherKey = [&] {
        QFile file(at("other_key.pub"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }();
    // Known host lines are written under the alias names, matching each client block's
    // HostKeyAlias: kHost pairs with the real host key, kUnknownKey with the other key, so ssh
    // rejects the real server under that name.
    writeFile("known_hosts", QByteArray(kHost) + ' ' + hostKey + '\n');
    writeFile("wrong_known_hosts", QByteArray(kUnknownKey) + ' ' + otherKey + '\n');
    // The kUnknownKey block comes first so its HostKeyAlias and known hosts file win, as ssh keeps
    // the first value it finds for each option; the block after it still gives that alias the
    // address and port. kUnreachable gets a second free port where nothing is started.
    const QString client =
        QStringLiteral("Host %2\n"
                       "  HostKeyAlias %2\n"
                       "  UserKnownHostsFile %5\n"
                       "Host %1 %2\n"
                       "  HostName 127.0.0.1\n"
                       "  Port %3\n"
                       "  HostKeyAlias %1\n"
                       "  UserKnownHostsFile %4\n"
                       "Host %6\n"
                       "  HostName 127.0.0.1\n"
                       "  Port %7\n"
                       "Host *\n"
                       "  User %8\n"
                       "  IdentityFile %9\n"
                       "  IdentitiesOnly yes\n"
                       "  IdentityAgent none\n"
                       "  GlobalKnownHostsFile /dev/null\n"
                       "  StrictHostKeyChecking yes\n"
                       "  PasswordAuthentication no\n"
                       "  KbdInteractiveAuthentication no\n"
                       "  LogLevel ERROR\n")
            .arg(QString::fromLatin1(kHost), QString::fromLatin1(kUnknownKey))
            .arg(port_)
            .arg(at("known_hosts"), at("wrong_known_hosts"), QString::fromLatin1(kUnreachable))
            .arg(freePort())
            .arg(userName(), at("user_key"));
    writeFile("ssh_config", client.toUtf8());
    // A wrapper running ssh with this configuration, for programs that take a client path instead
    // of options; made owner-executable below.
    writeFile(
        "ssh",
        QStringLiteral("#!/bin/sh\nexec ssh -F '%1' \"$@\"\n").arg(at("ssh_config")).toUtf8());
    QFile::setPermissions(at("ssh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!error_.isEmpty())
        return false;

    sshd_ = std::make_unique<QProcess>();
    // -D keeps sshd in the foreground so QProcess owns it, and -e sends its log to standard error,
    // which is forwarded to the test's output.
    sshd_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sshd_->start(sshd, QStringList{QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                                   at("sshd_config")});
    // Each probe makes sshd log a connection closed before its key exchange: that line is noise.
    const QDeadlineTimer deadline(10000);
    // Polls every 20 ms, giving up after ten seconds or as soon as sshd has exited, such as on a
    // configuration it rejects.
    while (!accepts(port_)) {
        if (sshd_->state() == QProcess::NotRunning || deadline.hasExpired()) {
            error_ = QStringLiteral("sshd did not start on port %1").arg(port_);
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

SshCommand SshdServer::command() const {
    SshCommand command;
    command.options = {QStringLiteral("-F"), at("ssh_config")};
    return command;
}

QString SshdServer::clientScript() const {
    return at("ssh");
}

QString SshdServer::files() const {
    return at("files");
}

// The path is the name inside files(), so what the server serves is the same local file the test
// can read.
RemoteLocation SshdServer::location(const QString& name, const char* host) const {
    RemoteLocation where;
    where.host = QString::fromLatin1(host);
    where.path = files() + u'/' + name;
    return where;
}

} // namespace quirna::test
