// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <memory>

namespace quirna {

struct FileIdentity;

// Where a ChunkedFileReader's bytes come from when they are no local file (a file on another
// machine).
class FileSource {
  public:
    virtual ~FileSource() = default;
    // The size at the open.
    virtual qint64 size() const = 0;
    // Up to maxBytes from `offset` into `into`; fewer only at the end. Throws Failure.
    virtual qsizetype readAt(qint64 offset, char* into, qsizetype maxBytes) = 0;
    // The file as it stands now.
    virtual FileIdentity stat() = 0;
};

// Reads a file whole, in one read for an ordinary file. Throws Failure naming the path and the
// reason: missing, a folder, not readable, larger than maxBytes (>= 0), a NUL byte when
// refuseBinary, too big for memory, or a read error.
QByteArray readWholeFile(const QString& path, qint64 maxBytes, bool refuseBinary);

// A file read a chunk at a time, with readWholeFile's checks and messages, so that a large file
// never needs to be held whole.
class ChunkedFileReader {
  public:
    // Opens the file; throws Failure as readWholeFile does (missing, a folder, a device...).
    // A remote name (user@host:/path) is read over SFTP.
    ChunkedFileReader(const QString& path, bool refuseBinary);
    // Reads the source's bytes; `path` names them in messages.
    ChunkedFileReader(std::unique_ptr<FileSource> source, const QString& path, bool refuseBinary);
    ~ChunkedFileReader();

    const QString& path() const { return path_; }
    // The size the system reported at the open (at most the limit); the file may turn out longer
    // or shorter.
    qint64 size() const { return size_; }
    // Reading ends after the file's first `bytes`, as if the file ended there: the start of a
    // file as it was before it grew.
    void limitTo(qint64 bytes);
    qint64 position() const { return position_; }
    // Reading goes on from `offset` (the start of what a file gained since it was last read).
    void seek(qint64 offset) { position_ = offset; }
    // The open file's descriptor (for fstat); -1 for a source.
    int handle() const { return file_.handle(); }
    // What fstat says of the open file now (the source's stat).
    FileIdentity statNow() const;

    // The next bytes, at most maxBytes, read into buffer; empty at the end. Throws Failure on a
    // read error, and on a NUL byte when refusing binary files.
    QByteArrayView next(QByteArray& buffer, qsizetype maxBytes);
    // UTF-16 text holds NUL bytes: a file read as UTF-16 is no binary file for that.
    void AcceptNulBytes() { refuseBinary_ = false; }
    // Bytes from `offset` on, at most maxBytes, without moving the position: a look ahead.
    QByteArrayView peek(qint64 offset, QByteArray& buffer, qsizetype maxBytes);

  private:
    QByteArrayView readAt(qint64 offset, QByteArray& buffer, qsizetype maxBytes);

    QString path_;
    QFile file_;
    std::unique_ptr<FileSource> source_;
    bool refuseBinary_;
    qint64 size_ = 0;
    qint64 position_ = 0;
    qint64 limit_ = -1; // -1: none
};

} // namespace quirna
