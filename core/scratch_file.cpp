/*
 * Writes a file through a temporary sibling. open creates the path plus a dot and six random
 * characters exclusively, write writes out every byte, commit closes the temporary and renames it
 * over the path, and cancel or the destructor closes and deletes it. Each call gives 0 or an errno
 * value. The temporary takes the permission bits of a file already at the path.
 */
#include "core/scratch_file.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quirna {

namespace {

// As QSaveFile names its temporary file: the path and six more characters.
QByteArray temporaryName(const QByteArray& path) {
    // sizeof counts the terminating NUL, hence the -1 below, so bounded picks among the 62 letters
    // only.
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = path + '.';
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return name;
}

} // namespace

ScratchFile::~ScratchFile() {
    cancel();
}

int ScratchFile::open(const QString& path) {
    cancel();
    path_ = QFile::encodeName(path);
    // With O_EXCL, a name already in use fails with EEXIST and a new name is drawn; any other
    // error returns at once. After 100 collisions the result is EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = temporaryName(path_);
        fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            break;
        if (errno != EEXIST)
            return errno;
    }
    if (fd_ < 0)
        return EEXIST;
    struct stat existing {};
    if (::stat(path_.constData(), &existing) == 0)
        ::fchmod(fd_, existing.st_mode & 07777);
    return 0;
}

int ScratchFile::write(QByteArrayView bytes) {
    // Short writes continue from done, and EINTR retries the same call.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written =
            ::write(fd_, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += written;
    }
    return 0;
}

int ScratchFile::commit() {
    int error = 0;
    if (::close(fd_) != 0)
        error = errno;
    fd_ = -1;
    // The rename is tried only if close succeeded. On any failure the temporary is unlinked, and
    // fd_ is left at -1, so a later cancel does nothing.
    if (error == 0 && ::rename(temporary_.constData(), path_.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary_.constData());
    temporary_.clear();
    return error;
}

void ScratchFile::cancel() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.constData());
    temporary_.clear();
}

} // namespace quirna
