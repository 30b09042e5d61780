// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/remote/sftp_session.h"

#include <deque>

namespace quirna {

// A remote file read from its start to its end with many READ requests outstanding at once, so
// reading runs at the speed of the connection rather than one round trip a block. The bytes come
// out in order, whatever order the replies take.
class SftpFileReader {
  public:
    // Opens the file for reading and takes its attributes. Throws Failure (no such file, a
    // folder, no permission, the connection).
    SftpFileReader(SftpSession& session, const QString& path);
    ~SftpFileReader();
    SftpFileReader(const SftpFileReader&) = delete;
    SftpFileReader& operator=(const SftpFileReader&) = delete;

    const QString& path() const { return path_; }
    // The size the server reported at the open; the file may turn out longer or shorter.
    qint64 size() const { return qint64(attributes_.size); }
    const sftp::Attributes& attributes() const { return attributes_; }
    // The offset of the next byte next() gives.
    qint64 position() const { return position_; }
    // Whether the server said the file ends at position() (a seek asks again).
    bool atEnd() const { return atEnd_ && outstanding_.empty() && readyStart_ == ready_.size(); }
    // Reading goes on from `offset`.
    void seek(qint64 offset);
    // The next bytes, at most maxBytes, in `buffer`; empty at the file's end.
    QByteArrayView next(QByteArray& buffer, qsizetype maxBytes);
    // The file's attributes now, through its open handle.
    sftp::Attributes fstat();

    // Bytes a READ asks for, and how many READs are outstanding at most. The window opens from
    // one READ, doubling with each block taken, so a look at a few bytes reads little more.
    static constexpr quint32 kBlockBytes = 64 * 1024;
    static constexpr int kWindow = 48;

  private:
    struct Request {
        quint32 id;
        qint64 offset;
        quint32 length;
    };
    void request();
    void takeFront();
    void dropOutstanding();

    SftpSession& session_;
    QString path_;
    QByteArray handle_;
    sftp::Attributes attributes_;
    std::deque<Request> outstanding_;
    QByteArray ready_; // bytes from position_ on, arrived and not yet handed out
    qsizetype readyStart_ = 0;
    qint64 position_ = 0;
    qint64 requestedTo_ = 0; // where the next READ starts
    bool atEnd_ = false;     // the server said EOF at requestedTo_ or before
    int window_ = 1;
};

// The whole file, for small files and tests.
QByteArray readRemoteFile(SftpSession& session, const QString& path);

} // namespace quirna
