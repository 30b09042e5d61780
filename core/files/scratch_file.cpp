// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/scratch_file.h"

#include "core/files/in_place_file.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quirna {

namespace {

// As QSaveFile names its temporary file: the path and six more characters.
QByteArray temporaryName(const QByteArray& path) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = path + '.';
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return name;
}

// Puts the new file in the old one's place. Where an ordinary file stands there, the two are
// swapped in one step and the old one removed after: renaming over it would make ext4 write
// the new file's data out at once (its auto_da_alloc for files replaced by rename), which is
// the wait a scratch file is meant to skip.
int replace(const QByteArray& temporary, const QByteArray& path) {
    struct stat existing {};
    if (::lstat(path.constData(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(), RENAME_EXCHANGE) ==
            0) {
        ::unlink(temporary.constData()); // the old file now
        return 0;
    }
    return ::rename(temporary.constData(), path.constData()) == 0 ? 0 : errno;
}

} // namespace

ScratchFile::~ScratchFile() {
    cancel();
}

int ScratchFile::open(const QString& path) {
    cancel();
    size_ = 0;
    path_ = QFile::encodeName(path);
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
    const int error = writeAllAt(fd_, bytes, size_);
    if (error == 0)
        size_ += bytes.size();
    return error;
}

int ScratchFile::commit() {
    int error = 0;
    if (::close(fd_) != 0)
        error = errno;
    fd_ = -1;
    if (error == 0)
        error = replace(temporary_, path_);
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
