// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/remote/sftp_file_reader.h"

#include <cerrno>

namespace quirna {

SftpFileReader::SftpFileReader(SftpSession& session, const QString& path)
    : session_(session), path_(path) {
    const sftp::Attributes none;
    handle_ = session.open(path, sftp::kOpenRead, none, FileAction::Open);
    // If fstat or a check throws, the handle is closed before rethrowing, and a failure of that
    // close is swallowed so the first failure is the one that propagates.
    try {
        attributes_ = session.fstat(handle_, FileAction::Open, path);
        if (attributes_.isDirectory())
            throw fileFailure(FileAction::Open, session.remoteName(path), EISDIR);
        // A server that reports no permissions gives no file type, so only a folder can be refused
        // then.
        if (attributes_.hasPermissions() && !attributes_.isRegularFile())
            throw fileFailure(FileAction::Open, session.remoteName(path), Failure::kPathFileAccess,
                              QStringLiteral("通常のファイルではありません"));
    } catch (...) {
        try {
            session.close(handle_, FileAction::Open, path);
        } catch (const Failure&) {
        }
        throw;
    }
}

SftpFileReader::~SftpFileReader() {
    try {
        // The reply of each outstanding READ is waited for before the CLOSE is sent.
        dropOutstanding();
        session_.close(handle_, FileAction::Read, path_);
    } catch (const Failure&) {
        // A lost connection closes the handle with it.
    }
}

void SftpFileReader::request() {
    const quint64 offset = quint64(requestedTo_);
    const quint32 id = session_.send(
        [&](quint32 id) { return sftp::readPacket(id, handle_, offset, kBlockBytes); });
    // requestedTo_ advances by a full block whatever the reply brings; takeFront pulls it back on
    // a short read or EOF.
    outstanding_.push_back({id, requestedTo_, kBlockBytes});
    requestedTo_ += kBlockBytes;
}

void SftpFileReader::dropOutstanding() {
    while (!outstanding_.empty()) {
        const quint32 id = outstanding_.front().id;
        outstanding_.pop_front();
        session_.wait(id);
    }
}

// Waits for the oldest READ and keeps its bytes. A short read or the end leaves the READs after
// it aimed at the wrong place: they are dropped, and reading goes on from where the bytes stop.
void SftpFileReader::takeFront() {
    const Request front = outstanding_.front();
    outstanding_.pop_front();
    const sftp::Reply reply = session_.wait(front.id);
    // An empty DATA reply or one longer than asked for falls through to the failure below.
    if (reply.type == sftp::kData && !reply.payload.isEmpty() &&
        reply.payload.size() <= qsizetype(front.length)) {
        ready_.append(reply.payload);
        // Asking 65536 bytes at 0 and getting 1000: READs already sent at 65536 and on are dropped
        // and the next READ starts at 1000.
        if (reply.payload.size() < qsizetype(front.length)) {
            dropOutstanding();
            requestedTo_ = front.offset + reply.payload.size();
        }
        return;
    }
    if (reply.type == sftp::kStatus && reply.status == sftp::kEof) {
        dropOutstanding();
        // The EOF came at front.offset, so the READs after it are dropped and the end is recorded
        // there.
        requestedTo_ = front.offset;
        atEnd_ = true;
        return;
    }
    // A malformed DATA reply becomes the failure of an empty Reply, not of its own contents.
    if (reply.type == sftp::kData)
        throw session_.statusFailure(sftp::Reply(), FileAction::Read, path_);
    throw session_.statusFailure(reply, FileAction::Read, path_);
}

QByteArrayView SftpFileReader::next(QByteArray& buffer, qsizetype maxBytes) {
    // Blocks are taken until maxBytes are ready or the end is known with nothing outstanding; the
    // window goes 1, 2, 4, … up to 48, so a first next(buffer, 100) sends one 64 KiB READ.
    while (ready_.size() - readyStart_ < maxBytes && !(atEnd_ && outstanding_.empty())) {
        while (!atEnd_ && outstanding_.size() < size_t(window_))
            request();
        takeFront();
        window_ = std::min(window_ * 2, kWindow);
    }
    // At the end count is 0 and the view is empty, which is how callers see the end.
    const qsizetype count = std::min(maxBytes, ready_.size() - readyStart_);
    buffer.resize(count);
    std::memcpy(buffer.data(), ready_.constData() + readyStart_, size_t(count));
    readyStart_ += count;
    position_ += count;
    if (readyStart_ == ready_.size()) {
        ready_.clear();
        readyStart_ = 0;
    } else if (readyStart_ > ready_.size() / 2) {
        ready_.remove(0, readyStart_);
        readyStart_ = 0;
    }
    return QByteArrayView(buffer.constData(), count);
}

void SftpFileReader::seek(qint64 offset) {
    dropOutstanding();
    ready_.clear();
    readyStart_ = 0;
    // Whatever was outstanding or ready belonged to the old position; the window shrinks to one
    // READ again.
    position_ = requestedTo_ = offset;
    atEnd_ = false;
    window_ = 1;
}

sftp::Attributes SftpFileReader::fstat() {
    return session_.fstat(handle_, FileAction::Read, path_);
}

QByteArray readRemoteFile(SftpSession& session, const QString& path) {
    SftpFileReader reader(session, path);
    QByteArray whole;
    QByteArray buffer;
    for (;;) {
        // Reads 1 MiB at a time until next gives an empty view.
        const QByteArrayView bytes = reader.next(buffer, 1024 * 1024);
        if (bytes.isEmpty())
            return whole;
        whole.append(bytes);
    }
}

} // namespace quirna
