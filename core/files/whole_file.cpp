// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/whole_file.h"

#include "core/files/file_failure.h"
#include "core/files/file_identity.h"
#include "core/files/remote/remote_files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <new>
#include <unistd.h>

namespace quirna {
namespace {

// Bytes in mebibytes with one decimal, for messages: 1572864 gives "1.5".
QString megabytes(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// The reason an open failed is the errno QFile left. When it left none, the reason comes from the
// path itself: ENOENT when nothing is there, EIO when access() finds the path readable after all,
// and otherwise access()'s own errno.
int openError(const QString& path, int reported) {
    if (reported != 0)
        return refineNotFound(path, reported);
    if (!QFileInfo::exists(path))
        return refineNotFound(path, ENOENT);
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0 ? EIO : errno;
}

// A folder, and anything that exists but is not an ordinary file, is refused before any open is
// tried. A missing path goes on to the open, and that failure names the reason.
void openForReading(QFile& file) {
    const QString path = file.fileName();
    const QFileInfo info(path);
    if (info.isDir())
        throw fileFailure(FileAction::Open, path, EISDIR);
    if (info.exists() && !info.isFile())
        throw fileFailure(FileAction::Open, path, kNotOrdinaryFile);
    // Cleared so that openError can tell a system error from none: a zero left after a failed open
    // sends it to look at the path instead.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw fileFailure(FileAction::Open, path, openError(path, errno));
}

// A negative maxBytes means no limit, and a size equal to the limit passes. With 10485760 allowed,
// 10485761 bytes throws kFileTooLarge, and the message shows "10.0 MB" for both figures.
void checkSize(const QString& path, qint64 size, qint64 maxBytes) {
    if (maxBytes < 0 || size <= maxBytes)
        return;
    throw Failure(
        Failure::kFileTooLarge,
        QStringLiteral("ファイルが大きすぎて開けません: %1 (%2 MB。開けるのは %3 MB までです)")
            .arg(path, megabytes(size), megabytes(maxBytes)));
}

// Reads up to the end, which may lie beyond size() for files whose size the system reports late
// or that grow meanwhile: the limit is checked again as they do.
QByteArray readAll(QFile& file, qint64 maxBytes) {
    QByteArray bytes(file.size() + 1, Qt::Uninitialized); // + 1: the end shows without a resize
    qsizetype filled = 0;
    for (;;) {
        // The buffer is full, so the file holds at least filled + 1 bytes, and that is checked
        // against the limit before the buffer grows by 64 KiB. With a limit of 100 and a reported
        // size of 100, reading a 101st byte makes filled 101 and the check throws.
        if (filled == bytes.size()) {
            checkSize(file.fileName(), filled + 1, maxBytes);
            bytes.resize(bytes.size() + 65536);
        }
        errno = 0;
        // A read may give fewer bytes than asked; only a read of 0 ends the loop.
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        // A failure that leaves errno at zero is reported as EIO.
        if (got < 0)
            throw fileFailure(FileAction::Read, file.fileName(), errno != 0 ? errno : EIO);
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

Failure binaryFile(const QString& path) {
    return Failure(
        Failure::kBinaryFile,
        QStringLiteral("バイナリファイルは開けません: %1 (NUL 文字を含んでいます)").arg(path));
}

} // namespace

// The reported size is checked before any buffer is made, and readAll checks again as the file
// grows. The NUL test runs only once the whole text is read. Running out of memory while reading
// comes out as an ENOMEM open failure.
QByteArray readWholeFile(const QString& path, qint64 maxBytes, bool refuseBinary) {
    if (path.isEmpty())
        throw fileFailure(FileAction::Open, path, ENOENT);
    QFile file(path);
    openForReading(file);
    checkSize(path, file.size(), maxBytes);
    QByteArray bytes;
    try {
        bytes = readAll(file, maxBytes);
    } catch (const std::bad_alloc&) {
        throw fileFailure(FileAction::Open, path, ENOMEM);
    }
    if (refuseBinary && bytes.contains('\0'))
        throw binaryFile(path);
    return bytes;
}

ChunkedFileReader::ChunkedFileReader(const QString& path, bool refuseBinary)
    : path_(path), refuseBinary_(refuseBinary) {
    if (path.isEmpty())
        throw fileFailure(FileAction::Open, path, ENOENT);
    // A remote name is read through the source, and the source's size at the open stands for the
    // file's; file_ then stays unopened.
    if (const auto where = parseRemoteLocation(path)) {
        source_ = OpenRemoteSource(*where);
        size_ = source_->size();
        return;
    }
    file_.setFileName(path);
    openForReading(file_);
    size_ = file_.size();
}

// size_ is set from source_ in the initializer list, so the source passed in must not be null;
// source_ is declared before size_, so it is already moved in at that point.
ChunkedFileReader::ChunkedFileReader(std::unique_ptr<FileSource> source, const QString& path,
                                     bool refuseBinary)
    : path_(path), source_(std::move(source)), refuseBinary_(refuseBinary), size_(source_->size()) {
}

ChunkedFileReader::~ChunkedFileReader() = default;

// The size only ever shrinks. With 500 bytes reported, limitTo(300) gives 300, while limitTo(800)
// leaves 500, and reading may still go on up to byte 800.
void ChunkedFileReader::limitTo(qint64 bytes) {
    limit_ = bytes;
    size_ = std::min(size_, bytes);
}

FileIdentity ChunkedFileReader::statNow() const {
    return source_ ? source_->stat() : StatOpenFile(file_.handle());
}

// The NUL test comes before the position moves, so a refused chunk leaves the position where it
// was; the position moves by the bytes actually read.
QByteArrayView ChunkedFileReader::next(QByteArray& buffer, qsizetype maxBytes) {
    const QByteArrayView bytes = readAt(position_, buffer, maxBytes);
    if (refuseBinary_ && bytes.contains('\0'))
        throw binaryFile(path_);
    position_ += bytes.size();
    return bytes;
}

QByteArrayView ChunkedFileReader::peek(qint64 offset, QByteArray& buffer, qsizetype maxBytes) {
    return readAt(offset, buffer, maxBytes);
}

// pread leaves the file's own position alone, so a look ahead never disturbs the reading.
QByteArrayView ChunkedFileReader::readAt(qint64 offset, QByteArray& buffer, qsizetype maxBytes) {
    // With a limit of 1000, a read at 900 for 4096 bytes asks for 100, and a read at 1200 asks for
    // none and returns an empty view.
    if (limit_ >= 0)
        maxBytes = qsizetype(std::clamp<qint64>(limit_ - offset, 0, maxBytes));
    if (maxBytes == 0)
        return {};
    try {
        buffer.resize(maxBytes);
    } catch (const std::bad_alloc&) {
        throw fileFailure(FileAction::Open, path_, ENOMEM);
    }
    if (source_)
        return QByteArrayView(buffer.constData(), source_->readAt(offset, buffer.data(), maxBytes));
    qsizetype filled = 0;
    while (filled < maxBytes) {
        const ssize_t got = ::pread(file_.handle(), buffer.data() + filled,
                                    static_cast<size_t>(maxBytes - filled), offset + filled);
        // An interrupted pread is tried again. A return of 0 is the file's end, which leaves fewer
        // bytes than asked.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw fileFailure(FileAction::Read, path_, errno);
        if (got == 0)
            break;
        filled += got;
    }
    // The view points into buffer and holds only until buffer next changes.
    return QByteArrayView(buffer.constData(), filled);
}

} // namespace quirna
