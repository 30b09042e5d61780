// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/remote/remote_location.h"

#include <QRegularExpression>
#include <QUrl>

namespace quirna {
namespace {

// A host is refused when it is empty, starts with '-' (ssh would take "-oX" for an option), or
// holds a slash or a space.
bool validHost(const QString& host) {
    return !host.isEmpty() && !host.startsWith(u'-') && !host.contains(u'/') &&
           !host.contains(QChar(u' '));
}

// QUrl::port(0) gives 0 when the URL names no port, which RemoteLocation reads as ssh's own
// choice.
std::optional<RemoteLocation> parseUrl(const QString& text) {
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != u"sftp")
        return std::nullopt;
    RemoteLocation where;
    where.user = url.userName();
    where.host = url.host();
    where.port = url.port(0);
    // sftp://host/var/log is the absolute /var/log; sftp://host/~/log is log in the home folder.
    where.path = url.path(QUrl::FullyDecoded);
    // mid(3) drops the "/~/" prefix, so "/~/log" becomes "log", relative to the home folder;
    // displayName adds the prefix back.
    if (where.path.startsWith(u"/~/"))
        where.path = where.path.mid(3);
    if (!validHost(where.host) || where.path.isEmpty() || where.path == u"/" ||
        where.user.startsWith(u'-'))
        return std::nullopt;
    return where;
}

// `[user@]host:path`, and `[user@][v6addr]:path`.
std::optional<RemoteLocation> parseScpForm(const QString& text) {
    RemoteLocation where;
    QString rest = text;
    const qsizetype at = rest.indexOf(u'@');
    const qsizetype firstColon = rest.indexOf(u':');
    // An '@' counts as the user's end only before the first colon, so in "h:/a@b" it stays in the
    // path; in "me@h:/x" at=2, firstColon=4 and rest becomes "h:/x".
    if (at >= 0 && (firstColon < 0 || at < firstColon)) {
        where.user = rest.left(at);
        rest = rest.mid(at + 1);
    }
    qsizetype colon;
    // "[::1]:/log" gives close=4 and mid(5,1)==":", so the host is "::1" and the path "/log"; a
    // bracket not closed or not followed by ':' is refused.
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0 || rest.mid(close + 1, 1) != u":")
            return std::nullopt;
        where.host = rest.mid(1, close - 1);
        colon = close + 1;
    } else {
        colon = rest.indexOf(u':');
        where.host = rest.left(colon);
    }
    where.path = rest.mid(colon + 1);
    // "@h:/x" has an '@' with nothing before it: the empty user is refused rather than read as
    // ssh's own choice.
    if (!validHost(where.host) || where.path.isEmpty() || where.user.startsWith(u'-') ||
        (at >= 0 && where.user.isEmpty()))
        return std::nullopt;
    return where;
}

} // namespace

QString RemoteLocation::destination() const {
    // A host holding colons is an IPv6 address and is bracketed again, as parseScpForm expects to
    // read it back.
    const QString host = this->host.contains(u':') ? u'[' + this->host + u']' : this->host;
    return user.isEmpty() ? host : user + u'@' + host;
}

QString RemoteLocation::displayName() const {
    if (port == 0) {
        const QString host = this->host.contains(u':') ? u'[' + this->host + u']' : this->host;
        return (user.isEmpty() ? host : user + u'@' + host) + u':' + path;
    }
    QUrl url;
    url.setScheme(QStringLiteral("sftp"));
    url.setUserName(user);
    url.setHost(host);
    url.setPort(port);
    // A relative path is written under "/~/", the form parseUrl turns back into a relative path.
    url.setPath(path.startsWith(u'/') ? path : QStringLiteral("/~/") + path);
    return url.toString();
}

bool isRemoteName(const QString& text) {
    if (text.startsWith(u"sftp://"))
        return true;
    // Another scheme's URL (file://, ftp://) is no scp-style name with the host "file".
    static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (otherScheme.match(text).hasMatch())
        return false;
    // "host:/x" has colon 4 before slash 5 and is remote; "./a:b" has its slash first and ":x" has
    // colon 0, so both are local.
    const qsizetype colon = text.indexOf(u':');
    const qsizetype slash = text.indexOf(u'/');
    return colon > 0 && (slash < 0 || colon < slash);
}

std::optional<RemoteLocation> parseRemoteLocation(const QString& text) {
    if (text.startsWith(u"sftp://"))
        return parseUrl(text);
    if (!isRemoteName(text))
        return std::nullopt;
    // A bracketed IPv6 host holds slashes never, colons always: take it before the slash rule.
    return parseScpForm(text);
}

SshCommand SshCommand::fromEnvironment() {
    SshCommand command;
    // An empty or unset QUIRNA_SSH leaves the program "ssh".
    const QString program = qEnvironmentVariable("QUIRNA_SSH");
    if (!program.isEmpty())
        command.program = program;
    return command;
}

QStringList SshCommand::sftpArguments(const RemoteLocation& where) const {
    // For user "a", host "h", port 2222: options…, -T, -s, -p, 2222, --, a@h, sftp.
    QStringList arguments = options;
    // -T: the SFTP stream is binary, so no terminal whatever RequestTTY says. -s: run a subsystem.
    arguments << QStringLiteral("-T") << QStringLiteral("-s");
    if (where.port != 0)
        arguments << QStringLiteral("-p") << QString::number(where.port);
    arguments << QStringLiteral("--") << where.destination() << QStringLiteral("sftp");
    return arguments;
}

} // namespace quirna
