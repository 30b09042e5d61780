// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/remote/sftp_session.h"

#include <deque>

namespace quirna {

// A remote file written whole or not at all: the bytes go to a new file beside it, which is
// synced (fsync@openssh.com where the server offers it), closed and renamed over the file with
// posix-rename@openssh.com. Until commit() the file stays as it was; a writer dropped without it,
// or a connection lost on the way, leaves the file as it was (a lost connection may leave the
// new file behind, never a part of the file in its place). WRITEs are pipelined.
class SftpFileWriter {
  public:
    // Creates the new file, with the permissions of the file it replaces when there is one.
    // Throws Failure.
    SftpFileWriter(SftpSession& session, const QString& path);
    ~SftpFileWriter();
    SftpFileWriter(const SftpFileWriter&) = delete;
    SftpFileWriter& operator=(const SftpFileWriter&) = delete;

    void write(QByteArrayView bytes);
    qint64 written() const { return offset_; }
    // The file's attributes before the write (none when it did not exist).
    const std::optional<sftp::Attributes>& previous() const { return previous_; }
    // Waits for every write, syncs, closes and puts the new file in place. Gives the attributes
    // of the file in place.
    sftp::Attributes commit();
    const QString& temporaryPath() const { return temporary_; }

    static constexpr qsizetype kBlockBytes = 64 * 1024;
    static constexpr size_t kWindow = 48;

  private:
    void takeOldest();

    SftpSession& session_;
    QString path_;
    QString temporary_;
    QByteArray handle_;
    std::optional<sftp::Attributes> previous_;
    std::deque<quint32> outstanding_;
    qint64 offset_ = 0;
    bool open_ = false;
    bool committed_ = false;
};

// The name of the new file beside `path`: hidden, in the same folder, unlikely to be taken.
QString remoteTemporaryPath(const QString& path);

// Writes `bytes` as the whole file, as SftpFileWriter does.
void writeRemoteFile(SftpSession& session, const QString& path, QByteArrayView bytes);

} // namespace quirna
