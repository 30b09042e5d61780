// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/document_reading.h"

#include "core/encoding/utf8_decoding.h"
#include "core/files/detection_ahead.h"
#include "core/files/piece_pipeline.h"

#include <algorithm>

namespace quirna {
namespace {

constexpr qsizetype kSampleBytes = 1024 * 1024;

} // namespace

// Scales the file's size by the growth of its first kSampleBytes once decoded. A 1000-byte sample
// that decodes to 1500 bytes gives 1.5, so a 10000-byte file is estimated at 10000 × 1.5 × 1.01 +
// 16 = 15166.
qint64 EstimateDocumentUtf8Bytes(ChunkedFileReader& file, std::optional<TextEncoding> encoding) {
    QByteArray buffer;
    const QByteArrayView sample = file.peek(0, buffer, kSampleBytes);
    const TextEncoding sampleEncoding =
        encoding.value_or(detectEncoding(sample.first(completeUtf8Prefix(sample))));
    QByteArray decoded;
    ToUtf8Decoder decoder(sampleEncoding);
    const qsizetype grown = decoder.decode(sample, decoded).size();
    // An empty file gives a growth of 1, and so an estimate of 16.
    const double growth = sample.isEmpty() ? 1.0 : double(grown) / double(sample.size());
    return static_cast<qint64>(double(std::max(file.size(), qint64(sample.size()))) * growth *
                               1.01) +
           16;
}

namespace {

// The decoder as it stands before its finish goes into `end`, without callbacks. Bytes the file
// gains later go on in the encoding it has now: the kept decoder takes ill-formed UTF-8 as U+FFFD.
void keepEnd(ChunkedFileReader& file, const DocumentDecoder& decoder, FileHasher& hasher,
             DocumentFileEnd& end) {
    end.identity = IdentityOfHashedFile(file.statNow(), hasher);
    // The copy is taken before readChunks finishes the decoder, since finish would close the text
    // that later bytes continue.
    DocumentDecoder& kept = end.continuation.decoder.emplace(decoder);
    kept.rebind({}, {});
    kept.refuseIllFormedUtf8(false);
    end.continuation.unfinished = kept.unfinishedEnd();
    end.continuation.hasher = std::move(hasher);
}

TextEncoding readChunks(ChunkedFileReader& file, const DocumentDecoder::Sink& sink,
                        WorkProgress& progress, qsizetype chunkBytes, DocumentFileEnd* end,
                        std::optional<TextEncoding> chosen) {
    std::optional<TextEncoding> known = DetectEncodingAtStart(file);
    if (chosen) {
        QByteArray buffer;
        // A chosen encoding overrides the detected one, in the form matchMark gives for it against
        // the first three bytes.
        known = matchMark(*chosen, file.peek(0, buffer, 3));
    }
    if (known && isUtf16(*known))
        file.AcceptNulBytes();
    qint64 asked = 0;
    DocumentDecoder decoder(
        [&file, &asked](qint64 offset) {
            // Remembers where detection took UTF-8 on a look ahead, so that a later ill-formed
            // sequence sends the judging back to that byte.
            asked = offset;
            return DetectEncodingForReading(file, offset);
        },
        sink, known);
    decoder.refuseIllFormedUtf8(true);
    std::optional<FileHasher> hasher;
    if (end)
        hasher.emplace();
    QByteArray buffer;
    try {
        for (;;) {
            progress.ThrowIfCancelled();
            const QByteArrayView chunk = file.next(buffer, chunkBytes);
            if (chunk.isEmpty())
                break;
            if (hasher)
                hasher->add(chunk);
            decoder.decode(chunk);
            // The total is never below the bytes read, which a file growing during the read could
            // otherwise pass.
            progress.Report(file.position(), std::max(file.size(), file.position()));
        }
        if (end)
            keepEnd(file, decoder, *hasher, *end);
        return decoder.finish();
    } catch (const IllFormedUtf8&) {
        // The text already handed to the sink is void. The encoding is judged CP932 against EUC-JP
        // from the byte where UTF-8 was taken.
        throw NotUtf8AfterAll{JudgeCp932OrEucJpAt(file, asked)};
    }
}

} // namespace

FileContinuation ContinuationAfterSave(FileHasher hasher, TextEncoding encoding, bool asciiText) {
    // The written bytes decide the encoding if it has a mark, is UTF-16, or the text held a byte
    // above ASCII. Otherwise new bytes decide it.
    const bool decided = !byteOrderMark(encoding).isEmpty() || isUtf16(encoding) || !asciiText;
    // The hasher has seen every byte written, so its count is the offset the decoder goes on from.
    const qint64 size = hasher.size();
    return FileContinuation{
        std::move(hasher),
        DocumentDecoder::AfterLineEnd(decided ? std::optional(encoding) : std::nullopt, size),
        {}};
}

TextEncoding ReadDocument(ChunkedFileReader& file, const std::function<void(QByteArrayView)>& sink,
                          WorkProgress& progress, qsizetype chunkBytes, qint64 overlapFrom,
                          DocumentFileEnd* end, std::optional<TextEncoding> chosen) {
    // Below overlapFrom bytes, the sink runs directly on the reading thread.
    if (file.size() < overlapFrom)
        return readChunks(file, sink, progress, chunkBytes, end, chosen);
    PiecePipeline pipeline(sink);
    const TextEncoding encoding = readChunks(
        file, [&pipeline](QByteArray& piece) { pipeline.put(piece); }, progress, chunkBytes, end,
        chosen);
    pipeline.finish();
    return encoding;
}

} // namespace quirna
