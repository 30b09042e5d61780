// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/in_place_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace quirna {

namespace {

// Closes its descriptor when the scope ends, so each early error return in rewriteInPlace releases
// the file. release() hands the descriptor over, so that the last close can report its own error.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// A getrlimit failure or an infinite soft limit counts as no limit. The check runs before the file
// is opened, so a size over the soft RLIMIT_FSIZE fails with EFBIG before any byte has changed.
int exceedsSizeLimit(off_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur)
        return EFBIG;
    return 0;
}

// Reserves the blocks the new content needs without changing the file's size or content. Where
// the file system cannot reserve, the free space is compared instead.
int reserveSpace(int fd, off_t size) {
    if (size == 0)
        return 0;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0)
        return 0;
    // Only a file system without fallocate falls back to the free-space check; a real failure such
    // as ENOSPC is returned as it is.
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    struct stat info {};
    struct statvfs volume {};
    if (::fstat(fd, &info) != 0 || ::fstatvfs(fd, &volume) != 0)
        return errno;
    // st_blocks counts 512-byte units. For example, a file holding 8 blocks (4096 bytes) that is
    // rewritten with 10000 bytes needs 5904 more bytes, and ENOSPC follows only when that exceeds
    // the space left to unprivileged users.
    const off_t held = static_cast<off_t>(info.st_blocks) * 512;
    const off_t free = static_cast<off_t>(volume.f_bavail) * static_cast<off_t>(volume.f_frsize);
    return size > held && size - held > free ? ENOSPC : 0;
}

} // namespace

int writeAllAt(int fd, QByteArrayView bytes, qint64 offset) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.data() + done,
                                         static_cast<size_t>(bytes.size() - done), offset + done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += written;
    }
    return 0;
}

bool canRewriteInPlace(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    return ::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(name.constData(), W_OK) == 0;
}

int rewriteInPlace(const QString& path, QByteArrayView bytes) {
    const off_t size = static_cast<off_t>(bytes.size());
    if (const int error = exceedsSizeLimit(size))
        return error;
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    if (const int error = reserveSpace(fd.get(), size))
        return error;
    if (const int error = writeAllAt(fd.get(), bytes, 0))
        return error;
    // Truncating after the write cuts off any old tail that is longer than the new content. fsync
    // makes a delayed disk error show here, while the error can still be returned.
    if (::ftruncate(fd.get(), size) != 0 || ::fsync(fd.get()) != 0)
        return errno;
    // release() keeps the destructor from closing the descriptor a second time.
    if (::close(fd.release()) != 0)
        return errno;
    return 0;
}

} // namespace quirna
