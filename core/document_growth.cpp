#include "core/document_growth.h"

#include "core/encoding/utf8_decoding.h"
#include "core/whole_file.h"

#include <algorithm>

namespace quirna {
namespace {

// The file opened is the one the identity names, and its old end is still where it was: the path
// may have been given to another file between the look and the open.
bool isSameFileGrown(ChunkedFileReader& file, const FileIdentity& identity) {
    const FileIdentity now = StatOpenFile(file.handle());
    if (!now.known || now.device != identity.device || now.inode != identity.inode ||
        now.size < identity.size)
        return false;
    QByteArray buffer;
    const qint64 tailStart = identity.size - identity.tail.size();
    return file.peek(tailStart, buffer, identity.tail.size()) == identity.tail;
}

// Where reading stops: before a UTF-8 sequence that the writer has not finished at the file's
// end, unless the file is known to be CP932 (whose decoder carries a cut character itself).
// Those bytes come with the next growth. While every byte so far is ASCII this matters most:
// the first Japanese line caught halfway would otherwise decide CP932 for the whole log.
qint64 readableEnd(ChunkedFileReader& file, qint64 from, std::optional<TextEncoding> encoding) {
    const qint64 size = StatOpenFile(file.handle()).size;
    if (encoding == TextEncoding::Cp932 || size <= from)
        return std::max(size, from);
    QByteArray buffer;
    const qint64 start = std::max(from, size - 3);
    const QByteArrayView last = file.peek(start, buffer, size - start);
    return start + completeUtf8Prefix(last);
}

} // namespace

std::optional<DocumentGrowth> ReadGrowth(const QString& path, const FileIdentity& identity,
                                         const FileContinuation& continuation,
                                         WorkProgress& progress) {
    if (!identity.known || !continuation.decoder)
        return std::nullopt;
    ChunkedFileReader file(path, true);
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
    growth.identity = IdentityOfHashedFile(StatOpenFile(file.handle()), growth.continuation.hasher);
    return growth;
}

} // namespace quirna
