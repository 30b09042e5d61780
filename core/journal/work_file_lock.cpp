// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal/work_file_lock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quirna {
namespace {

// The pause between tries while another copy holds the lock.
constexpr useconds_t kPollMicroseconds = 20 * 1000;

} // namespace

QString WorkFileLock::lockPath(const QString& workFilePath) {
    return QFileInfo(workFilePath).absolutePath();
}

WorkFileLock::WorkFileLock(const QString& workFilePath, WorkProgress& progress) {
    fd_ = ::open(QFile::encodeName(lockPath(workFilePath)).constData(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    for (;;) {
        // LOCK_NB keeps each try from blocking, so the loop can look for a cancel between tries.
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            return;
        // Any other error leaves fd_ at -1, so the work runs unlocked.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        progress.Report(0, 1);
        if (progress.CancelRequested()) {
            ::close(fd_);
            fd_ = -1;
            progress.ThrowIfCancelled();
        }
        ::usleep(kPollMicroseconds);
    }
}

// Closing the descriptor lets the lock go.
WorkFileLock::~WorkFileLock() {
    // -1 stands for "nothing locked", either from the start or after a failed open or flock.
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace quirna
