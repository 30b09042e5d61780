// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/document_growth.h"

#include "core/encoding/utf8_decoding.h"
#include "core/encoding/utf8_validator.h"
#include "core/files/whole_file.h"

#include <algorithm>

namespace quirna {
namespace {

// The file opened is the one the identity names, and its old end is still where it was: the path
// may have been given to another file between the look and the open.
bool isSameFileGrown(ChunkedFileReader& file, const FileIdentity& identity) {
    const FileIdentity now = file.statNow();
    if (!now.known || now.device != identity.device || now.inode != identity.inode ||
        now.size < identity.size)
        return false;
    QByteArray buffer;
    const qint64 tailStart = identity.size - identity.tail.size();
    return file.peek(tailStart, buffer, identity.tail.size()) == identity.tail;
}

// How far back from the end an undecided reading looks for a character cut short.
constexpr qint64 kUndecidedLookBytes = 64;

// Where reading stops: before a UTF-8 sequence that the writer has not finished at the file's
// end, unless the file is known to be in another encoding (whose decoder carries a cut
// character, escape sequence or UTF-16 unit itself). Those bytes come with the next growth.
// While every byte so far is ASCII this matters most: the first Japanese line caught halfway
// would otherwise decide the encoding of the whole log on a cut character. So then, in bytes
// that are not UTF-8, reading also stops before the last of an odd run of bytes above ASCII at
// the end (a kanji takes two in CP932 and in EUC-JP).
qint64 readableEnd(ChunkedFileReader& file, qint64 from, std::optional<TextEncoding> encoding) {
    const qint64 size = file.statNow().size;
    if ((encoding && !isUtf8(*encoding)) || size <= from)
        return std::max(size, from);
    QByteArray buffer;
    const qint64 start = std::max(from, size - (encoding ? 3 : kUndecidedLookBytes));
    const QByteArrayView last = file.peek(start, buffer, size - start);
    const qsizetype complete = completeUtf8Prefix(last);
    if (encoding)
        return start + complete;
    qsizetype run = 0; // the bytes above ASCII at the end
    while (run < last.size() && static_cast<uchar>(last[last.size() - 1 - run]) >= 0x80)
        ++run;
    // A run that fills the look may start inside a character: its parity tells nothing. (The
    // bytes before `from` are ASCII.)
    if (run == 0 || (run == last.size() && start > from))
        return start + complete;
    const QByteArrayView runBytes = last.sliced(last.size() - run);
    if (scanUtf8(runBytes.first(run - (last.size() - complete))).valid)
        return start + complete;
    return run % 2 == 0 ? size : size - 1;
}

} // namespace

std::optional<DocumentGrowth> ReadGrowth(const QString& path, const FileIdentity& identity,
                                         const FileContinuation& continuation,
                                         WorkProgress& progress) {
    if (!identity.known || !continuation.decoder)
        return std::nullopt;
    ChunkedFileReader file(path, true);
    if (const std::optional<TextEncoding> encoding = continuation.decoder->encoding();
        encoding && isUtf16(*encoding))
        file.AcceptNulBytes();
    if (!isSameFileGrown(file, identity))
        return std::nullopt;
    file.seek(identity.size);
    const qint64 end = readableEnd(file, identity.size, continuation.decoder->encoding());

    DocumentGrowth growth;
    growth.continuation.hasher = continuation.hasher;
    DocumentDecoder& decoder = growth.continuation.decoder.emplace(*continuation.decoder);
    decoder.rebind([&file, end](qint64 offset) { return DetectEncodingAhead(file, offset, end); },
                   [&growth](QByteArray& piece) { growth.text.append(piece); });
    QByteArray buffer;
    while (file.position() < end) {
        progress.ThrowIfCancelled();
        const QByteArrayView chunk = file.next(
            buffer, qsizetype(std::min<qint64>(kDocumentChunkBytes, end - file.position())));
        if (chunk.isEmpty())
            break;
        growth.continuation.hasher.add(chunk);
        decoder.decode(chunk);
        progress.Report(file.position() - identity.size, end - identity.size);
    }
    growth.continuation.unfinished = decoder.unfinishedEnd();
    growth.text.append(growth.continuation.unfinished);
    growth.encoding = decoder.encoding();
    decoder.rebind({}, {});
    growth.identity = IdentityOfHashedFile(file.statNow(), growth.continuation.hasher);
    return growth;
}

} // namespace quirna
