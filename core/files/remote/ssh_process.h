// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace quirna {

// The ssh client as a child process, its standard input and output one socket of ours and its
// standard error a pipe. Plain descriptors and poll(), not QProcess: a document's session is
// used from the worker threads of one long work after another, and a QObject belongs to one
// thread. In a session of its own, away from our terminal, so ssh never prompts on it unseen.
// Writing to a child that has gone raises no SIGPIPE: the socket is written with MSG_NOSIGNAL.
class SshProcess {
  public:
    // Starts `program` (looked up in PATH) with `arguments` and the environment plus `extra`.
    // False, with errorText(), when it cannot be started.
    bool start(const QString& program, const QStringList& arguments,
               const std::vector<std::pair<QByteArray, QByteArray>>& extra);
    ~SshProcess();

    // Queues bytes for its input; they go out as pump() finds room.
    void write(QByteArrayView bytes) { pending_.append(bytes.data(), bytes.size()); }
    // Sends what is queued and takes what has arrived, waiting at most timeoutMs (0: not at all)
    // for either. Appends its output to `output` and its error output to errorOutput().
    // False once the output has ended (the process closed it or ended).
    bool pump(QByteArray& output, int timeoutMs);
    // Whether bytes are still queued for its input.
    bool writing() const { return pending_.size() > pendingStart_; }

    const QByteArray& errorOutput() const { return stderr_; }
    const QString& errorText() const { return errorText_; }
    qint64 processId() const { return pid_; }
    // Ends the process: its input closed, then SIGTERM and SIGKILL if it does not go.
    void finish();
    void kill();

  private:
    bool flush();
    void drainErrors();

    int socket_ = -1; // our end of its standard input and output
    int errors_ = -1; // our end of its standard error
    long pid_ = -1;
    QByteArray pending_;
    qsizetype pendingStart_ = 0;
    QByteArray stderr_;
    QString errorText_;
    bool outputEnded_ = false;
};

} // namespace quirna
