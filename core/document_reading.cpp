/*
 * Reads a document file in chunks into UTF-8 for a sink, settling the encoding along the way, and
 * estimates the size of that UTF-8 from the first megabyte. The encoding known at the start, or
 * the chosen one, goes to DocumentDecoder, whose detect callback reads ahead with
 * DetectEncodingAhead.
 */
#include "core/document_reading.h"

#include "core/encoding/detection_ahead.h"
#include "core/encoding/utf8_decoding.h"
#include "core/piece_pipeline.h"

#include <algorithm>

namespace quirna {
namespace {

constexpr qsizetype kSampleBytes = 1024 * 1024;

} // namespace

qint64 EstimateDocumentUtf8Bytes(ChunkedFileReader& file, std::optional<TextEncoding> encoding) {
    QByteArray buffer;
    const QByteArrayView sample = file.peek(0, buffer, kSampleBytes);
    const TextEncoding sampleEncoding =
        encoding.value_or(detectEncoding(sample.first(completeUtf8Prefix(sample))));
    QByteArray decoded;
    ToUtf8Decoder decoder(sampleEncoding);
    const qsizetype grown = decoder.decode(sample, decoded).size();
    // A 2 MiB file whose first MiB decodes to 1.5 MiB gives 2097152 × 1.5 × 1.01 + 16 = 3177201
    // bytes; an empty sample counts as a growth of 1.
    const double growth = sample.isEmpty() ? 1.0 : double(grown) / double(sample.size());
    return static_cast<qint64>(double(std::max(file.size(), qint64(sample.size()))) * growth *
                               1.01) +
           16;
}

namespace {

TextEncoding readChunks(ChunkedFileReader& file, const DocumentDecoder::Sink& sink,
                        WorkProgress& progress, qsizetype chunkBytes,
                        std::optional<TextEncoding> chosen) {
    std::optional<TextEncoding> known = DetectEncodingAtStart(file);
    if (chosen) {
        QByteArray buffer;
        // matchMark is given the chosen encoding and the first three bytes, and its answer
        // replaces what DetectEncodingAtStart found.
        known = matchMark(*chosen, file.peek(0, buffer, 3));
    }
    if (known && isUtf16(*known))
        file.AcceptNulBytes();
    DocumentDecoder decoder([&file](qint64 offset) { return DetectEncodingAhead(file, offset); },
                            sink, known);
    QByteArray buffer;
    for (;;) {
        progress.ThrowIfCancelled();
        const QByteArrayView chunk = file.next(buffer, chunkBytes);
        if (chunk.isEmpty())
            break;
        decoder.decode(chunk);
        // The total never falls below the position, so the reported progress never passes the
        // total even if the file grew while it was being read.
        progress.Report(file.position(), std::max(file.size(), file.position()));
    }
    return decoder.finish();
}

} // namespace

TextEncoding ReadDocument(ChunkedFileReader& file, const std::function<void(QByteArrayView)>& sink,
                          WorkProgress& progress, qsizetype chunkBytes, qint64 overlapFrom,
                          std::optional<TextEncoding> chosen) {
    // Files smaller than overlapFrom hand their pieces straight to the sink. Larger ones pass them
    // through PiecePipeline, which is finished once reading has returned.
    if (file.size() < overlapFrom)
        return readChunks(file, sink, progress, chunkBytes, chosen);
    PiecePipeline pipeline(sink);
    const TextEncoding encoding = readChunks(
        file, [&pipeline](QByteArray& piece) { pipeline.put(piece); }, progress, chunkBytes,
        chosen);
    pipeline.finish();
    return encoding;
}

} // namespace quirna
