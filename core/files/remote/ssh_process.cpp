// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/remote/ssh_process.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// The parent's environment, copied for the child in start().
extern char** environ;

namespace quirna {
namespace {

// Leaves fd at -1, so a later call from finish, kill or the destructor does nothing.
void closeQuietly(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Polls waitpid every 10 ms. It is true once the child is reaped, or when waitpid fails other than
// by EINTR (for example ECHILD). With 2000 ms it checks 201 times before giving up.
bool waitForExit(pid_t pid, int milliseconds) {
    for (int waited = 0;; waited += 10) {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (waited >= milliseconds)
            return false;
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

// One socket pair carries both the child's stdin and stdout, and stderr has its own pipe, so ssh's
// messages never mix with SFTP bytes. CLOEXEC keeps our ends out of the child; the dup2 copies
// onto 0, 1 and 2 do not carry it.
bool SshProcess::start(const QString& program, const QStringList& arguments,
                       const std::vector<std::pair<QByteArray, QByteArray>>& extra) {
    int pair[2];
    int errorPipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        errorText_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        errorText_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(pair[0]);
        ::close(pair[1]);
        return false;
    }
    // argv points into these arrays, which must outlive posix_spawnp.
    std::vector<QByteArray> argumentBytes{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> environmentBytes;
    // Matches "NAME=", so SSH_ASKPASS does not drop SSH_ASKPASS_REQUIRE. The extra value becomes
    // the only one of its name.
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray line(*entry);
        bool replaced = false;
        for (const auto& [name, value] : extra)
            replaced = replaced || line.startsWith(name + '=');
        if (!replaced)
            environmentBytes.push_back(line);
    }
    for (const auto& [name, value] : extra)
        environmentBytes.push_back(name + '=' + value);
    std::vector<char*> envp;
    for (QByteArray& line : environmentBytes)
        envp.push_back(line.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A new session with no controlling terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    ::close(errorPipe[1]);
    // The child's ends were closed above in both cases, so once ssh exits our reads see end of
    // file rather than waiting on our own copy.
    if (spawned != 0) {
        errorText_ = QString::fromLocal8Bit(std::strerror(spawned));
        ::close(pair[0]);
        ::close(errorPipe[0]);
        return false;
    }
    pid_ = pid;
    socket_ = pair[0];
    errors_ = errorPipe[0];
    ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
    ::fcntl(errors_, F_SETFL, ::fcntl(errors_, F_GETFL) | O_NONBLOCK);
    // Both our ends were made nonblocking above, so flush and drainErrors stop at EAGAIN instead
    // of blocking.
    return true;
}

SshProcess::~SshProcess() {
    finish();
}

// Sends from pendingStart_ until the queue is empty or the socket is full, and returns false only
// on a hard error. Once more than 1 MiB has been sent from a queue that is still not empty, the
// sent part is cut off.
bool SshProcess::flush() {
    while (writing()) {
        const ssize_t sent = ::send(socket_, pending_.constData() + pendingStart_,
                                    size_t(pending_.size() - pendingStart_), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            return false; // the child is gone: the reading side tells
        }
        pendingStart_ += sent;
    }
    if (!writing()) {
        pending_.clear();
        pendingStart_ = 0;
    } else if (pendingStart_ > (1 << 20)) {
        pending_.remove(0, pendingStart_);
        pendingStart_ = 0;
    }
    return true;
}

// Reads until EAGAIN or end of file, keeping everything in stderr_ for sshReport.
void SshProcess::drainErrors() {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(errors_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        stderr_.append(buffer, got);
    }
}

// Flushes first, then polls the socket, with POLLOUT only while bytes are queued, together with
// the error pipe.
bool SshProcess::pump(QByteArray& output, int timeoutMs) {
    if (socket_ < 0 || outputEnded_)
        return false;
    if (!flush()) {
        // After a write error the queue is dropped; the child's exit then shows up as end of
        // output.
        pending_.clear(); // nobody reads them any more; the reading side tells
        pendingStart_ = 0;
    }
    pollfd fds[2] = {{socket_, short(POLLIN | (writing() ? POLLOUT : 0)), 0}, {errors_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    // EINTR counts as an empty, successful pump, and the caller loops.
    if (ready < 0)
        return errno == EINTR;
    if (fds[1].revents)
        drainErrors();
    if (fds[0].revents & POLLOUT)
        flush();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        const qsizetype before = output.size();
        constexpr qsizetype kRead = 256 * 1024;
        // Grows output in 256 KiB steps. A short read stops the loop: with 300 KiB ready, the
        // first read takes 256 KiB and the second 44 KiB. EAGAIN shrinks the array back and stops
        // it too.
        for (;;) {
            output.resize(output.size() + kRead);
            const ssize_t got =
                ::recv(socket_, output.data() + output.size() - kRead, size_t(kRead), 0);
            if (got > 0) {
                output.resize(output.size() - kRead + got);
                if (got < kRead)
                    break;
                continue;
            }
            output.resize(output.size() - kRead);
            if (got < 0 && errno == EINTR)
                continue;
            if (got == 0)
                outputEnded_ = true;
            break;
        }
        // At end of output it returns true only if this call brought bytes, so the last of them
        // are still processed; the next call then returns false.
        if (outputEnded_) {
            drainErrors();
            return output.size() > before;
        }
    }
    return true;
}

// Closes its input, gives the child 2000 ms to exit, then falls back to kill().
void SshProcess::finish() {
    if (pid_ < 0)
        return;
    // The end of its input ends sftp-server and then ssh.
    if (socket_ >= 0)
        ::shutdown(socket_, SHUT_WR);
    if (!waitForExit(pid_t(pid_), 2000))
        kill();
    closeQuietly(socket_);
    closeQuietly(errors_);
    pid_ = -1;
}

// Sends SIGKILL and waits up to 5 s to reap the child. It collects the last stderr for the report
// and marks output ended, so pump returns false from then on.
void SshProcess::kill() {
    if (pid_ < 0)
        return;
    ::kill(pid_t(pid_), SIGKILL);
    waitForExit(pid_t(pid_), 5000);
    drainErrors();
    closeQuietly(socket_);
    closeQuietly(errors_);
    outputEnded_ = true;
    pid_ = -1;
}

} // namespace quirna
