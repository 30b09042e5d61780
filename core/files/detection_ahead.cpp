// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/detection_ahead.h"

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
    return file.peek(at, buffer, end < 0 ? want : qsizetype(std::min<qint64>(want, end - at)));
}

TextEncoding judgeFrom(ChunkedFileReader& file, qint64 offset, qint64 end) {
    QByteArray buffer;
    const QByteArrayView window = peekBefore(file, offset, buffer, kJudgeBytes, end);
    return judgeCp932OrEucJp(window, window.size() < kJudgeBytes);
}

// The look ahead of both: UTF-8 is taken after utf8Look bytes of it (-1: the rest of the file).
std::optional<TextEncoding> detectAhead(ChunkedFileReader& file, qint64 offset, qint64 end,
                                        qint64 utf8Look) {
    QByteArray buffer;
    const QByteArrayView first = peekBefore(file, offset, buffer, 1, end);
    if (!first.isEmpty() && isShift(static_cast<uchar>(first[0]))) {
        if (startsIso2022Jp(peekBefore(file, offset, buffer, kJudgeBytes, end)))
            return TextEncoding::Iso2022Jp;
        return std::nullopt;
    }
    // A CP932 file shows itself within a few bytes: the look ahead starts small.
    qsizetype want = kFirstLookBytes;
    for (qint64 at = offset;; want = std::min(2 * want, kJudgeBytes)) {
        qsizetype look = want;
        if (utf8Look >= 0) {
            if (at - offset >= utf8Look)
                return TextEncoding::Utf8;
            // Four bytes at least, which always hold a whole sequence or an error.
            look = qsizetype(std::clamp<qint64>(utf8Look - (at - offset), 4, want));
        }
        const QByteArrayView bytes = peekBefore(file, at, buffer, look, end);
        const qsizetype complete = completeUtf8Prefix(bytes);
        if (!scanUtf8(bytes.first(complete)).valid)
            return judgeFrom(file, offset, end);
        if (bytes.size() < look) { // the end: see isUtf8Text for a sequence cut short there
            const bool wholeBefore = at + complete > offset;
            if (complete == bytes.size() ||
                (wholeBefore && isCutUtf8Sequence(bytes.sliced(complete))))
                return TextEncoding::Utf8;
            return judgeFrom(file, offset, end);
        }
        at += complete;
    }
}

} // namespace

std::optional<TextEncoding> DetectEncodingAtStart(ChunkedFileReader& file) {
    QByteArray buffer;
    const QByteArrayView start = file.peek(0, buffer, kUtf16LookBytes);
    return encodingAtStart(start);
}

std::optional<TextEncoding> DetectEncodingAhead(ChunkedFileReader& file, qint64 offset,
                                                qint64 end) {
    return detectAhead(file, offset, end, -1);
}

std::optional<TextEncoding> DetectEncodingForReading(ChunkedFileReader& file, qint64 offset) {
    return detectAhead(file, offset, -1, kJudgeBytes);
}

TextEncoding JudgeCp932OrEucJpAt(ChunkedFileReader& file, qint64 offset) {
    return judgeFrom(file, offset, -1);
}

} // namespace quirna
