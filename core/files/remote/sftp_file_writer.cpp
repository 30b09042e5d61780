// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/remote/sftp_file_writer.h"

#include <QRandomGenerator>

namespace quirna {

QString remoteTemporaryPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    // "/var/log/app.log" gives "/var/log/.app.log.quirna-" plus a base-36 random number; a path
    // with no slash gives slash=-1, no folder and the whole path as name.
    const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
    return folder + u'.' + name + QStringLiteral(".quirna-") + suffix;
}

SftpFileWriter::SftpFileWriter(SftpSession& session, const QString& path)
    : session_(session), path_(path), temporary_(remoteTemporaryPath(path)) {
    previous_ = session.stat(path, FileAction::Save);
    // A missing file gives no previous attributes; only a folder is refused here.
    if (previous_ && previous_->isDirectory())
        throw fileFailure(FileAction::Save, session.remoteName(path), EISDIR);
    sftp::Attributes attrs;
    attrs.flags = sftp::kAttrPermissions;
    attrs.permissions =
        previous_ && previous_->hasPermissions() ? previous_->permissions & 07777 : 0666;
    // Exclusive creation fails if the temporary name already exists rather than writing into that
    // file.
    handle_ = session.open(temporary_,
                           sftp::kOpenWrite | sftp::kOpenCreate | sftp::kOpenExclusive |
                               sftp::kOpenTruncate,
                           attrs, FileAction::Save);
    open_ = true;
}

SftpFileWriter::~SftpFileWriter() {
    // After commit the temporary has become the file, so nothing is to be removed.
    if (committed_)
        return;
    try {
        while (!outstanding_.empty()) {
            session_.wait(outstanding_.front());
            outstanding_.pop_front();
        }
        // open_ is false once commit has begun closing, so the handle is not closed twice.
        if (open_)
            session_.close(handle_, FileAction::Save, temporary_);
        session_.remove(temporary_);
    } catch (const Failure&) {
        // Nothing more can be done over a lost connection; the file itself was never touched.
    }
}

void SftpFileWriter::takeOldest() {
    const quint32 id = outstanding_.front();
    outstanding_.pop_front();
    // expectOk turns any non-OK status into a Failure.
    session_.expectOk(session_.wait(id), FileAction::Save, path_);
}

void SftpFileWriter::write(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        // 200 KiB go as blocks of 64, 64, 64 and 8 KiB at offsets 0, 65536, 131072 and 196608; the
        // 48th outstanding WRITE makes write wait for the oldest.
        const QByteArrayView block = bytes.first(std::min(bytes.size(), kBlockBytes));
        const quint64 offset = quint64(offset_);
        outstanding_.push_back(session_.send(
            [&](quint32 id) { return sftp::writePacket(id, handle_, offset, block); }));
        offset_ += block.size();
        bytes = bytes.sliced(block.size());
        if (outstanding_.size() >= kWindow)
            takeOldest();
    }
}

sftp::Attributes SftpFileWriter::commit() {
    // Every WRITE must be acknowledged before the sync, so no failed WRITE is put in place.
    while (!outstanding_.empty())
        takeOldest();
    session_.fsync(handle_, FileAction::Save, path_);
    // fstat needs the open handle, so it comes before the close.
    const sftp::Attributes written = session_.fstat(handle_, FileAction::Save, path_);
    open_ = false;
    session_.close(handle_, FileAction::Save, path_);
    session_.replace(temporary_, path_, FileAction::Save);
    // Set only after the rename, so any earlier throw leaves the destructor to remove the
    // temporary.
    committed_ = true;
    return written;
}

void writeRemoteFile(SftpSession& session, const QString& path, QByteArrayView bytes) {
    SftpFileWriter writer(session, path);
    writer.write(bytes);
    writer.commit();
}

} // namespace quirna
