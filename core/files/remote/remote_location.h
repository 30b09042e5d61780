// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quirna {

// A file on another machine, reached through ssh: `[user@]host:path` as scp and rsync take it, or
// `sftp://[user@]host[:port]/path`. A relative path is relative to the login's home folder.
struct RemoteLocation {
    QString user; // empty: ssh's own choice (the config's User, or the local user)
    QString host; // a name, an alias from ~/.ssh/config, or an address
    int port = 0; // 0: ssh's own choice
    QString path;

    // ssh's destination: `user@host` or `host`.
    QString destination() const;
    // The name the window shows: `user@host:/var/log/app.log`; with a port, the sftp:// form.
    QString displayName() const;
    friend bool operator==(const RemoteLocation&, const RemoteLocation&) = default;
};

// The location a command-line argument, a typed name or a dropped URL names, or nothing when it
// names a local file. A text that looks remote but cannot be one (an empty host or path, a host
// that ssh would take for an option) is nothing too: see isRemoteName.
std::optional<RemoteLocation> parseRemoteLocation(const QString& text);

// True when the text is written as a remote name (sftp://, or a colon before any slash), whether
// or not it is a valid one; such a text is never taken for a local file.
bool isRemoteName(const QString& text);

// The ssh client to run: GIT_SSH-like, QUIRNA_SSH names another program (a wrapper that adds
// `-F config`, say), with options put before the ones the client adds.
struct SshCommand {
    QString program = QStringLiteral("ssh");
    QStringList options;
    // A program that asks for a passphrase or password in a window (SSH_ASKPASS, forced), or
    // empty: ssh then has no way to ask and fails where it would.
    QString askpass;

    static SshCommand fromEnvironment();
    // The arguments that start the SFTP subsystem at the location's host. The destination comes
    // after "--", so nothing in it is read as an option, and no shell ever parses it.
    QStringList sftpArguments(const RemoteLocation& where) const;
};

} // namespace quirna
