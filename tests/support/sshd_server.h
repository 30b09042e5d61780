// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/remote/remote_location.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quirna::test {

// OpenSSH's sshd on 127.0.0.1 on a free port, for the tests of remote files: a host key and a
// user key made for the run, run as the user running the tests, with an ssh client configuration
// of its own (`ssh -F`) that names it by these host aliases:
//   kHost         the server, its host key known;
//   kUnknownKey   the server, its host key unknown (ssh refuses it, as strict checking says);
//   kUnreachable  a port on 127.0.0.1 where nothing listens.
// Stopped when dropped. The remote files are local ones: files() is a folder of the run.
class SshdServer {
  public:
    static constexpr char kHost[] = "quirna-test";
    static constexpr char kUnknownKey[] = "quirna-test-unknown-key";
    static constexpr char kUnreachable[] = "quirna-test-unreachable";

    SshdServer();
    ~SshdServer();
    SshdServer(const SshdServer&) = delete;
    SshdServer& operator=(const SshdServer&) = delete;

    // Empty when it runs; else what went wrong (for the test's failure).
    const QString& error() const { return error_; }
    int port() const { return port_; }
    // The client to run: ssh with the run's configuration.
    SshCommand command() const;
    // A script that runs that client, for QUIRNA_SSH.
    QString clientScript() const;
    // A folder the server's user may read and write, and a location in it.
    QString files() const;
    RemoteLocation location(const QString& name, const char* host = kHost) const;

  private:
    bool start();
    bool run(const QString& program, const QStringList& arguments);
    void writeFile(const char* name, const QByteArray& bytes);
    QString at(const QString& name) const { return folder_.filePath(name); }
    QString at(const char* name) const { return at(QString::fromLatin1(name)); }

    QTemporaryDir folder_;
    std::unique_ptr<QProcess> sshd_;
    int port_ = 0;
    QString error_;
};

} // namespace quirna::test
