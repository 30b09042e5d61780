// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/remote/remote_files.h"

#include "core/encoding/cp932_utf8.h"
#include "core/files/remote/remote_sessions.h"
#include "core/files/remote/sftp_file_reader.h"
#include "core/files/remote/sftp_file_writer.h"

#include <cstring>

namespace quirna {
namespace {

// Up to 2 MiB of the file's first bytes are kept, so that a later read of the start needs no
// request to the server.
constexpr qsizetype kHeadBytes = 2 * 1024 * 1024;
constexpr qsizetype kPieceBytes = 1024 * 1024;

// mtime counts whole seconds, so mtimeNs always ends in nine zeros; for example, 5 seconds gives
// 5000000000.
FileIdentity identityOf(const sftp::Attributes& attrs) {
    FileIdentity identity;
    identity.known = true;
    identity.size = qint64(attrs.size);
    identity.mtimeNs = qint64(attrs.mtime) * 1000000000;
    return identity;
}

class RemoteSource final : public FileSource {
  public:
    // A kept session whose connection dropped meanwhile gives way to a new one, quietly.
    explicit RemoteSource(const RemoteLocation& where)
        : lease_(std::make_unique<SessionLease>(where, FileAction::Open)) {
        try {
            reader_ = std::make_unique<SftpFileReader>(**lease_, where.path);
        } catch (const Failure& failure) {
            // It retries only when the kept session was reused and its connection is lost. A user
            // stop, or a failure on a session that was not reused, is passed on. A second failure
            // is not caught.
            if (failure.isUserStop() || !lease_->reused() || !(*lease_)->lost())
                throw;
            lease_ = std::make_unique<SessionLease>(where, FileAction::Open);
            reader_ = std::make_unique<SftpFileReader>(**lease_, where.path);
        }
    }

    qint64 size() const override { return reader_->size(); }

    qsizetype readAt(qint64 offset, char* into, qsizetype maxBytes) override {
        qsizetype filled = 0;
        // Served from the kept start of the file as far as it goes.
        if (offset < head_.size()) {
            filled = std::min(maxBytes, qsizetype(head_.size() - offset));
            std::memcpy(into, head_.constData() + offset, size_t(filled));
            // When the head holds the whole file, a read past its end returns what the head has.
            // For example, with a 100-byte file, offset 90 and maxBytes 50 return 10 bytes without
            // asking the server.
            if (filled == maxBytes || headIsFile_)
                return filled;
        }
        qint64 at = offset + filled;
        // It seeks only when the reader is elsewhere or has reached its end, so that a read that
        // follows in sequence costs no seek.
        if (reader_->position() != at || reader_->atEnd())
            reader_->seek(at);
        while (filled < maxBytes) {
            const QByteArrayView bytes = reader_->next(buffer_, maxBytes - filled);
            if (bytes.isEmpty()) {
                // An end reached exactly where the head stops means the head holds the whole file.
                // A 300-byte file read from 0 fills the head to 300, and next() then returns empty
                // at 300. A 3 MiB file ends at 3 MiB, not at 2 MiB, so it stays false.
                headIsFile_ = at == head_.size();
                break;
            }
            std::memcpy(into + filled, bytes.data(), size_t(bytes.size()));
            // Only bytes that continue the head's end extend it, up to kHeadBytes. For example,
            // with the head at 2 MiB minus 100 and a further 1 MiB read, only 100 bytes are
            // appended.
            if (at == head_.size() && head_.size() < kHeadBytes)
                head_.append(bytes.first(std::min(bytes.size(), kHeadBytes - head_.size())));
            filled += bytes.size();
            at += bytes.size();
        }
        return filled;
    }

    FileIdentity stat() override { return identityOf(reader_->fstat()); }

  private:
    std::unique_ptr<SessionLease> lease_;
    std::unique_ptr<SftpFileReader> reader_; // closed before the lease ends
    QByteArray buffer_;
    QByteArray head_;
    bool headIsFile_ = false; // the head holds the whole file as the server had it
};

} // namespace

std::unique_ptr<FileSource> OpenRemoteSource(const RemoteLocation& where) {
    return std::make_unique<RemoteSource>(where);
}

FileIdentity StatRemoteFile(const RemoteLocation& where) {
    try {
        const auto attrs = WithRemoteSession(where, FileAction::Read, [&](SftpSession& session) {
            return session.stat(where.path, FileAction::Read);
        });
        // An empty stat result, like any Failure caught below, gives a default FileIdentity.
        return attrs ? identityOf(*attrs) : FileIdentity();
    } catch (const Failure&) {
        return {};
    }
}

namespace {
FileChange compareWithSession(const FileIdentity& known, const RemoteLocation& where) {
    return WithRemoteSession(where, FileAction::Read, [&](SftpSession& session) {
        const auto attrs = session.stat(where.path, FileAction::Read);
        const FileIdentity now = attrs ? identityOf(*attrs) : FileIdentity();
        return ChangeOfFile(known, now, [&] {
            SftpFileReader reader(session, where.path);
            // Only the last known.tail.size() bytes before the known size are read back. For
            // example, a size of 1000 with a 64-byte tail reads from 936. A file that ends early
            // leaves the tail short, so the comparison fails.
            reader.seek(known.size - known.tail.size());
            QByteArray tail;
            QByteArray buffer;
            while (tail.size() < known.tail.size()) {
                const QByteArrayView bytes = reader.next(buffer, known.tail.size() - tail.size());
                if (bytes.isEmpty())
                    break;
                tail.append(bytes);
            }
            return tail == known.tail;
        });
    });
}

} // namespace

FileChange CompareWithRemoteFile(const FileIdentity& known, const RemoteLocation& where,
                                 QString* unreachable) {
    // With no known identity there is nothing to compare against.
    if (!known.known)
        return FileChange::Unchanged;
    // A host out of reach says nothing of the file: the next look asks again.
    try {
        return compareWithSession(known, where);
    } catch (const Failure& failure) {
        // Only a lost connection fills unreachable. Every other Failure also reports Unchanged,
        // without a message.
        if (unreachable && failure.number() == Failure::kConnectionLost)
            *unreachable = failure.description();
        return FileChange::Unchanged;
    }
}

qsizetype WriteRemoteText(const RemoteLocation& where, QByteArrayView utf8, TextEncoding encoding,
                          bool acceptUnmappable, WorkProgress& progress, FileHasher& hasher,
                          FileIdentity& written) {
    // The lease keeps the session for the whole save, and the writer, declared after it, is
    // destroyed first.
    SessionLease lease(where, FileAction::Save);
    SftpFileWriter writer(*lease, where.path);
    writer.write(byteOrderMark(encoding));
    // The hasher sees exactly the bytes sent, in order: the mark, each piece, then the line end.
    hasher.add(byteOrderMark(encoding));
    const qsizetype unmappable =
        encodeUtf8InPieces(utf8, encoding, kPieceBytes, [&](QByteArray& piece, qsizetype done) {
            // Cancellation is checked once for each 1 MiB piece, before the piece is hashed or
            // sent.
            progress.ThrowIfCancelled();
            hasher.add(piece);
            writer.write(piece);
            progress.Report(done, utf8.size());
        });
    // The check comes only after every piece has been sent, so a refused save has still
    // transferred the whole encoded text.
    if (unmappable > 0 && !acceptUnmappable)
        return unmappable; // the writer removes its new file
    writer.write(lineEnd(encoding));
    hasher.add(lineEnd(encoding));
    progress.PassPointOfNoReturn();
    // written takes the size and mtime from the attributes that commit returns.
    written = identityOf(writer.commit());
    return unmappable;
}

} // namespace quirna
