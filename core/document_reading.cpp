#include "core/document_reading.h"

#include "core/encoding/cp932_utf8.h"
#include "core/encoding/utf8_decoding.h"
#include "core/encoding/utf8_validator.h"
#include "core/piece_pipeline.h"

#include <algorithm>

namespace quirna {
namespace {

constexpr qsizetype kSampleBytes = 1024 * 1024;
constexpr qsizetype kFirstLookBytes = 4 * 1024;

bool startsWithMark(ChunkedFileReader& file) {
    QByteArray buffer;
    const QByteArrayView mark = byteOrderMark(TextEncoding::Utf8Bom);
    return file.peek(0, buffer, mark.size()) == mark;
}

} // namespace

qint64 EstimateDocumentUtf8Bytes(ChunkedFileReader& file) {
    QByteArray buffer;
    const QByteArrayView sample = file.peek(0, buffer, kSampleBytes);
    qsizetype grown = sample.size();
    if (!scanUtf8(sample.first(completeUtf8Prefix(sample))).valid) {
        QByteArray decoded;
        Cp932ToUtf8().decode(sample, decoded);
        grown = decoded.size();
    }
    const double growth = sample.isEmpty() ? 1.0 : double(grown) / double(sample.size());
    return static_cast<qint64>(double(std::max(file.size(), qint64(sample.size()))) * growth *
                               1.01) +
           16;
}

TextEncoding DetectEncodingAhead(ChunkedFileReader& file, qint64 offset) {
    if (offset == 0 && startsWithMark(file))
        return TextEncoding::Utf8Bom;
    QByteArray buffer;
    // A CP932 file shows itself within a few bytes: the look ahead starts small.
    qsizetype want = kFirstLookBytes;
    for (qint64 at = offset;; want = std::min(2 * want, kSampleBytes)) {
        const QByteArrayView bytes = file.peek(at, buffer, want);
        const qsizetype complete = completeUtf8Prefix(bytes);
        if (!scanUtf8(bytes.first(complete)).valid)
            return TextEncoding::Cp932;
        if (bytes.size() < want) // the end: a sequence cut short there is ill-formed
            return complete == bytes.size() ? TextEncoding::Utf8 : TextEncoding::Cp932;
        at += complete;
    }
}

namespace {

// The decoder as it stands before its finish goes into `end`, without callbacks.
void keepEnd(ChunkedFileReader& file, const DocumentDecoder& decoder, FileHasher& hasher,
             DocumentFileEnd& end) {
    end.identity = IdentityOfHashedFile(StatOpenFile(file.handle()), hasher);
    end.continuation.unfinished = decoder.unfinishedEnd();
    end.continuation.decoder.emplace(decoder);
    end.continuation.decoder->rebind({}, {});
    end.continuation.hasher = std::move(hasher);
}

TextEncoding readChunks(ChunkedFileReader& file, const DocumentDecoder::Sink& sink,
                        WorkProgress& progress, qsizetype chunkBytes, DocumentFileEnd* end) {
    DocumentDecoder decoder([&file](qint64 offset) { return DetectEncodingAhead(file, offset); },
                            sink);
    std::optional<FileHasher> hasher;
    if (end)
        hasher.emplace();
    QByteArray buffer;
    for (;;) {
        progress.ThrowIfCancelled();
        const QByteArrayView chunk = file.next(buffer, chunkBytes);
        if (chunk.isEmpty())
            break;
        if (hasher)
            hasher->add(chunk);
        decoder.decode(chunk);
        progress.Report(file.position(), std::max(file.size(), file.position()));
    }
    if (end)
        keepEnd(file, decoder, *hasher, *end);
    return decoder.finish();
}

} // namespace

TextEncoding ReadDocument(ChunkedFileReader& file, const std::function<void(QByteArrayView)>& sink,
                          WorkProgress& progress, qsizetype chunkBytes, qint64 overlapFrom,
                          DocumentFileEnd* end) {
    if (file.size() < overlapFrom)
        return readChunks(file, sink, progress, chunkBytes, end);
    PiecePipeline pipeline(sink);
    const TextEncoding encoding = readChunks(
        file, [&pipeline](QByteArray& piece) { pipeline.put(piece); }, progress, chunkBytes, end);
    pipeline.finish();
    return encoding;
}

} // namespace quirna
