// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/detection_ahead.h"

#include "core/encoding/encoding_detection.h"
#include "core/encoding/utf8_decoding.h"
#include "core/encoding/utf8_validator.h"

#include <algorithm>

namespace quirna {
namespace {

constexpr qsizetype kFirstLookBytes = 4 * 1024;

// Up to `want` bytes at `at`, none from `end` on (when it is >= 0).
QByteArrayView peekBefore(ChunkedFileReader& file, qint64 at, QByteArray& buffer, qsizetype want,
                          qint64 end) {
    // A negative end means no bound; otherwise the request shrinks to the bytes left before end,
    // so want 4096 at 100 with end 1000 asks for 900.
    return file.peek(at, buffer, end < 0 ? want : qsizetype(std::min<qint64>(want, end - at)));
}

TextEncoding judgeFrom(ChunkedFileReader& file, qint64 offset, qint64 end) {
    QByteArray buffer;
    const QByteArrayView window = peekBefore(file, offset, buffer, kJudgeBytes, end);
    // A window shorter than kJudgeBytes has reached the file's end or `end`, so the judge may read
    // characters up to the last byte.
    return judgeCp932OrEucJp(window, window.size() < kJudgeBytes);
}

} // namespace

std::optional<TextEncoding> DetectEncodingAtStart(ChunkedFileReader& file) {
    QByteArray buffer;
    const QByteArrayView start = file.peek(0, buffer, kUtf16LookBytes);
    // The size passed is never below the number of bytes actually peeked.
    return encodingAtStart(start, std::max(file.size(), qint64(start.size())));
}

std::optional<TextEncoding> DetectEncodingAhead(ChunkedFileReader& file, qint64 offset,
                                                qint64 end) {
    QByteArray buffer;
    const QByteArrayView first = peekBefore(file, offset, buffer, 1, end);
    // At ESC, SO or SI only ISO-2022-JP can be decided here; anything else stays undecided.
    if (!first.isEmpty() && isShift(static_cast<uchar>(first[0]))) {
        if (startsIso2022Jp(peekBefore(file, offset, buffer, kJudgeBytes, end)))
            return TextEncoding::Iso2022Jp;
        return std::nullopt;
    }
    // A CP932 file shows itself within a few bytes: the look ahead starts small.
    qsizetype want = kFirstLookBytes;
    // The window grows 4096, 8192, 16384 and so on up to kJudgeBytes, and UTF-8 is read this way
    // until the data ends.
    for (qint64 at = offset;; want = std::min(2 * want, kJudgeBytes)) {
        const QByteArrayView bytes = peekBefore(file, at, buffer, want, end);
        // complete stops before a sequence the window cuts, so only whole sequences are checked.
        const qsizetype complete = completeUtf8Prefix(bytes);
        if (!scanUtf8(bytes.first(complete)).valid)
            return judgeFrom(file, offset, end);
        if (bytes.size() < want) { // the end: a sequence cut short there is ill-formed
            if (complete == bytes.size())
                return TextEncoding::Utf8;
            return judgeFrom(file, offset, end);
        }
        // A sequence the window cut is read again at the start of the next window.
        at += complete;
    }
}

} // namespace quirna
