// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/journal/journal_base.h"

#include "core/fields/utf8_lines.h"
#include "core/files/document_reading.h"
#include "core/files/file_identity.h"
#include "core/files/remote/remote_location.h"
#include "core/files/whole_file.h"
#include "core/journal/content_hash.h"
#include "core/platform/failure.h"
#include "document/journal/journal_replay.h"

#include <algorithm>

namespace quirna {

namespace {

constexpr qsizetype kReadBytes = kDocumentChunkBytes;

QString changedSince(const QString& path) {
    return QStringLiteral("「%1」は前回の編集の後で変更されています。").arg(path);
}

// The file is still there at the size the journal knows (and, where its hash was not known, with
// the same modification time), or it grew: its first bytes, the size the journal knows, are then
// checked by their hash as they are read, as the whole file's are. Gives whether it grew.
bool checkBaseFile(const JournalRecord& base) {
    // StatFileIdentity asks the server for a remote base.
    const FileIdentity now = StatFileIdentity(base.path);
    if (!now.known && isRemoteName(base.path))
        throw JournalMismatch(
            QStringLiteral("「%1」を読めません (ホストに接続できないか、ファイルがありません)。")
                .arg(base.path));
    if (!now.known)
        throw JournalMismatch(QStringLiteral("「%1」が見つかりません。").arg(base.path));
    const FileIdentity& identity = base.identity;
    const bool grown = now.size > identity.size && !identity.contentHash.isEmpty();
    if (now.size != identity.size && !grown)
        throw JournalMismatch(changedSince(base.path));
    if (identity.contentHash.isEmpty() && now.mtimeNs != identity.mtimeNs)
        throw JournalMismatch(changedSince(base.path));
    return grown;
}

// The base's file is read as far as the journal knows it.
void limitToBase(ChunkedFileReader& file, const JournalRecord& base, bool grown) {
    if (grown)
        file.limitTo(base.identity.size);
}

// The bytes read were those the journal began from.
void checkBaseHash(const JournalRecord& base, const FileHasher& hasher) {
    if (!base.identity.contentHash.isEmpty() && hasher.digest() != base.identity.contentHash)
        throw JournalMismatch(changedSince(base.path));
}

// The identity the journal knows, with the last bytes that tell the file grown from it.
FileIdentity identityWithTail(const JournalRecord& base, const FileHasher& hasher) {
    FileIdentity identity = base.identity;
    identity.tail = hasher.tail();
    return identity;
}

// As Open reads it, the file's hash taken in the same pass.
BaseText readOpenedBase(const JournalRecord& base, WorkProgress& progress, bool grown) {
    ChunkedFileReader file(base.path, true);
    limitToBase(file, base, grown);
    BaseText read;
    read.text.reserve(EstimateDocumentUtf8Bytes(file, base.encoding));
    // In the encoding the base names: the document may have been read again in a chosen one.
    DocumentFileEnd end;
    const TextEncoding encoding = ReadDocument(
        file, [&read](QByteArrayView piece) { read.text.append(piece); }, progress,
        kDocumentChunkBytes, kOverlapFromBytes, &end, base.encoding);
    checkBaseHash(base, end.continuation.hasher);
    if (encoding != base.encoding)
        throw JournalMismatch(changedSince(base.path));
    read.identity = identityWithTail(base, end.continuation.hasher);
    read.continuation = std::move(end.continuation);
    return read;
}

QByteArray hashFile(const JournalRecord& base, WorkProgress& progress, bool grown) {
    ChunkedFileReader file(base.path, false);
    limitToBase(file, base, grown);
    FileHasher hasher;
    QByteArray buffer;
    for (QByteArrayView piece; !(piece = file.next(buffer, kReadBytes)).isEmpty();) {
        progress.ThrowIfCancelled();
        hasher.add(piece);
        progress.Report(file.position(), file.size());
    }
    return hasher.digest();
}

} // namespace

BaseText ReadSavedBase(const JournalRecord& base, WorkProgress& progress, bool fileChecked,
                       bool grown) {
    ChunkedFileReader file(base.path, false);
    limitToBase(file, base, grown);
    BaseText read;
    EditedText& text = read.text;
    text.reserve(file.size() * 3 / 2 + 16);
    ToUtf8Decoder decoder(base.encoding);
    FileHasher hasher;
    QByteArray buffer, scratch;
    qsizetype markLeft = byteOrderMark(base.encoding).size();
    for (QByteArrayView piece; !(piece = file.next(buffer, kReadBytes)).isEmpty();) {
        progress.ThrowIfCancelled();
        if (fileChecked)
            hasher.add(piece);
        const qsizetype skip = std::min(markLeft, piece.size());
        markLeft -= skip;
        text.append(decoder.decode(piece.sliced(skip), scratch));
        progress.Report(file.position(), file.size());
    }
    if (fileChecked)
        checkBaseHash(base, hasher);
    text.append(decoder.finish(scratch));
    const qint64 size = text.size();
    if (size >= 2 && text.view().endsWith("\r\n"))
        text.erase(size - 2, 2);
    if (ContentHash(text.view()) != base.textHash)
        throw JournalMismatch(
            QStringLiteral("「%1」に保存された文字の一部は元の文字に戻せません。").arg(base.path));
    if (fileChecked) {
        read.identity = identityWithTail(base, hasher);
        read.continuation = ContinuationAfterSave(hasher, base.encoding, IsAscii(text.view()));
    }
    return read;
}

BaseText ReadJournalBase(UiServices& ui, const JournalRecord& base) {
    BaseText read;
    if (base.origin == JournalOrigin::New)
        return read;
    ui.RunLongWork(kRecovering, [&](WorkProgress& progress) {
        const bool grown = checkBaseFile(base);
        try {
            read = base.origin == JournalOrigin::Opened
                       ? readOpenedBase(base, progress, grown)
                       : ReadSavedBase(base, progress, true, grown);
        } catch (const Failure& failure) {
            // A file changed since may no longer read at all (a NUL byte, say): it is a changed
            // file, not a failure to read.
            if (!failure.isUserStop() && !base.identity.contentHash.isEmpty() &&
                hashFile(base, progress, grown) != base.identity.contentHash)
                throw JournalMismatch(changedSince(base.path));
            throw;
        }
    });
    return read;
}

} // namespace quirna
