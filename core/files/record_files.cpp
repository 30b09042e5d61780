// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/record_files.h"

#include "core/files/field_reader.h"
#include "core/files/file_failure.h"
#include "core/files/in_place_file.h"
#include "core/files/scratch_file.h"
#include "core/files/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quirna {

struct RecordFiles::OpenFile {
    QString path;
    TextEncoding encoding = TextEncoding::Cp932;
    std::unique_ptr<QSaveFile> writer;    // a durable file written beside the target
    std::unique_ptr<ScratchFile> scratch; // a scratch file written beside the target
    // A file whose folder takes no temporary file collects its content here and is rewritten
    // in place at the close, once the disk is known to hold all of it.
    std::optional<QByteArray> inPlace;
    bool writeFailed = false; // a failed write is never committed
    qint64 sentToDisk = 0;    // bytes of `writer` whose writeback has been started

    bool isWriting() const { return writer || scratch || inPlace; }
    FieldReader reader;
};

namespace {

// A durable file's bytes start on their way to the disk every few megabytes, so that the disk
// writes while the rest is encoded and the sync at the close waits for the last stretch only.
constexpr qint64 kWritebackBytes = 8 * 1024 * 1024;

// Only a hint: a failure shows at the sync before the commit.
void startWriteback(int fd, qint64 from, qint64 to) {
    ::sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
}

Failure badHandle(RecordFiles::Handle handle, const QString& why) {
    return Failure(Failure::kBadFileNumber,
                   QStringLiteral("ファイル番号 %1 は%2").arg(handle).arg(why));
}

// Opens a temporary file beside the target that replaces it at the close. Where the folder
// takes no temporary file but the file itself may be written, the file is rewritten in place
// instead (QSaveFile's own fallback would truncate it first, and a failed write would then leave
// neither the earlier content nor the new one): both members are null then.
struct Writer {
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<ScratchFile> scratch;
};

Writer createWriter(const QString& path, Durability durability) {
    if (path.isEmpty())
        throw fileFailure(FileAction::Create, path, ENOENT);
    // A temporary file would be renamed over a device node or a pipe.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isFile() && !existing.isDir())
        throw fileFailure(FileAction::Create, path, kNotOrdinaryFile);
    Writer writer;
    int reported = 0;
    if (durability == Durability::Scratch) {
        writer.scratch = std::make_unique<ScratchFile>();
        reported = writer.scratch->open(path);
        if (reported == 0)
            return writer;
    } else {
        writer.file = std::make_unique<QSaveFile>(path);
        errno = 0;
        if (writer.file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return writer;
        reported = errno != 0 ? errno : EIO;
    }
    if ((reported == EACCES || reported == EPERM) && canRewriteInPlace(path))
        return {};
    throw fileFailure(FileAction::Create, path, diagnoseWriteError(path, reported));
}

// Gets the content onto the disk before the new file takes the old one's place: QSaveFile
// ignores the result of its own sync, and a full disk may show only there.
int commitWriter(QSaveFile& writer) {
    errno = 0;
    if (::fsync(writer.handle()) != 0 && errno != EINVAL) {
        const int error = errno;
        writer.cancelWriting();
        return error;
    }
    errno = 0;
    if (!writer.commit())
        return errno != 0 ? errno : EIO;
    return 0;
}

} // namespace

RecordFiles::RecordFiles() = default;

RecordFiles::~RecordFiles() {
    DiscardAllFiles();
}

RecordFiles::Handle RecordFiles::OpenForWriting(const QString& path, TextEncoding encoding,
                                                Durability durability) {
    auto openFile = std::make_unique<OpenFile>();
    openFile->path = path;
    openFile->encoding = encoding;
    Writer writer = createWriter(path, durability);
    openFile->writer = std::move(writer.file);
    openFile->scratch = std::move(writer.scratch);
    if (!openFile->writer && !openFile->scratch)
        openFile->inPlace.emplace();
    OpenFile& added = *openFile;
    const Handle handle = add(std::move(openFile));
    write(added, byteOrderMark(encoding));
    return handle;
}

RecordFiles::Handle RecordFiles::OpenForReading(const QString& path,
                                                std::optional<TextEncoding> encoding,
                                                ReadLimits limits) {
    auto openFile = std::make_unique<OpenFile>();
    openFile->path = path;
    {
        const QByteArray bytes = readWholeFile(path, limits.maxBytes, limits.refuseBinary);
        openFile->encoding = encoding.value_or(detectEncoding(bytes));
        QByteArrayView content(bytes);
        // Only a file read as UTF-8 with BOM starts with a mark that is no text.
        const QByteArrayView mark = byteOrderMark(openFile->encoding);
        if (content.startsWith(mark))
            content = content.sliced(mark.size());
        try {
            openFile->reader = FieldReader(decodeText(content, openFile->encoding));
        } catch (const std::bad_alloc&) {
            throw fileFailure(FileAction::Open, path, ENOMEM);
        }
    }
    return add(std::move(openFile));
}

qsizetype RecordFiles::PrintLine(Handle handle, QStringView text) {
    OpenFile& openFile = writer(handle);
    EncodedText encoded = encodeText(text, openFile.encoding);
    encoded.bytes.append(lineEnd(openFile.encoding)); // encodeText leaves room for CR LF
    write(openFile, encoded.bytes);
    return encoded.unmappable;
}

void RecordFiles::PrintEncodedLine(Handle handle, QByteArrayView bytes) {
    OpenFile& openFile = writer(handle);
    write(openFile, bytes);
    write(openFile, lineEnd(openFile.encoding));
}

void RecordFiles::PrintEncodedPart(Handle handle, QByteArrayView bytes) {
    write(writer(handle), bytes);
}

QString RecordFiles::InputField(Handle handle) {
    return reader(handle).reader.next();
}

QStringView RecordFiles::InputFieldView(Handle handle) {
    return reader(handle).reader.nextView();
}

QString RecordFiles::InputJoinedFields(Handle handle, QStringView separator) {
    return reader(handle).reader.joinRest(separator);
}

bool RecordFiles::AtEnd(Handle handle) const {
    return reader(handle).reader.atEnd();
}

TextEncoding RecordFiles::EncodingOf(Handle handle) const {
    return file(handle).encoding;
}

void RecordFiles::CloseAllFiles() {
    std::optional<Failure> first;
    const auto closing = std::move(files_);
    files_.clear();
    for (const auto& [handle, openFile] : closing) {
        if (!openFile->isWriting() || openFile->writeFailed)
            continue; // dropping an uncommitted QSaveFile leaves the old file as it was
        const int error = openFile->writer    ? commitWriter(*openFile->writer)
                          : openFile->scratch ? openFile->scratch->commit()
                                              : rewriteInPlace(openFile->path, *openFile->inPlace);
        if (error != 0 && !first)
            first = fileFailure(FileAction::Save, openFile->path, error);
    }
    if (first)
        throw *first;
}

void RecordFiles::DiscardAllFiles() {
    for (const auto& [handle, openFile] : files_) {
        if (openFile->writer)
            openFile->writer->cancelWriting();
        if (openFile->scratch)
            openFile->scratch->cancel();
    }
    files_.clear();
}

void RecordFiles::RemoveFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        throw fileFailure(FileAction::Remove, path, refineNotFound(path, errno));
}

bool RecordFiles::FileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return !info.fileName().startsWith(QLatin1Char('.')) && info.isFile();
}

RecordFiles::OpenFile& RecordFiles::file(Handle handle) const {
    const auto found = files_.find(handle);
    if (found == files_.end())
        throw badHandle(handle, QStringLiteral("開かれていません"));
    return *found->second;
}

RecordFiles::OpenFile& RecordFiles::reader(Handle handle) const {
    OpenFile& openFile = file(handle);
    if (openFile.isWriting())
        throw badHandle(handle, QStringLiteral("書き込み用に開かれています"));
    return openFile;
}

RecordFiles::OpenFile& RecordFiles::writer(Handle handle) const {
    OpenFile& openFile = file(handle);
    if (!openFile.isWriting())
        throw badHandle(handle, QStringLiteral("読み込み用に開かれています"));
    return openFile;
}

RecordFiles::Handle RecordFiles::nextHandle() const {
    Handle handle = 1;
    while (files_.count(handle) != 0)
        ++handle;
    return handle;
}

RecordFiles::Handle RecordFiles::add(std::unique_ptr<OpenFile> openFile) {
    const Handle handle = nextHandle();
    files_.emplace(handle, std::move(openFile));
    return handle;
}

void RecordFiles::write(OpenFile& openFile, QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    if (openFile.writeFailed)
        throw Failure(Failure::kDeviceIo,
                      QStringLiteral("ファイルに書き込めません: %1 (前の書き込みに失敗しています)")
                          .arg(openFile.path));
    if (openFile.inPlace) {
        openFile.inPlace->append(bytes);
        return;
    }
    int error = 0;
    if (openFile.scratch) {
        error = openFile.scratch->write(bytes);
    } else {
        errno = 0;
        if (openFile.writer->write(bytes.data(), bytes.size()) != bytes.size()) {
            error = errno != 0 ? errno : EIO;
        } else if (const qint64 written = openFile.writer->pos();
                   written - openFile.sentToDisk >= kWritebackBytes) {
            startWriteback(openFile.writer->handle(), openFile.sentToDisk, written);
            openFile.sentToDisk = written;
        }
    }
    if (error == 0)
        return;
    openFile.writeFailed = true;
    if (openFile.scratch)
        openFile.scratch->cancel();
    else
        openFile.writer->cancelWriting();
    throw fileFailure(FileAction::Write, openFile.path, error);
}

} // namespace quirna
