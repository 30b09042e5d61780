// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/utf8_decoding.h"

#include "core/encoding/utf8_validator.h"

namespace quirna {
// Looks back at most three bytes for the lead byte of the last sequence, and an ASCII byte means
// the bytes end complete. Example: bytes ending E3 81. 0x81 is a continuation, and 0xE3 needs
// three bytes but only two are there, so size − 2 is given and both bytes carry. A byte of 0xF8 or
// more counts as complete.
qsizetype completeUtf8Prefix(QByteArrayView bytes) {
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<uchar>(bytes[size - back]);
        if (byte < 0x80)
            return size;
        if (byte < 0xC0)
            continue; // a continuation byte: look for its lead
        const int needed = byte >= 0xF8 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        return needed > back ? size - back : size;
    }
    return size;
}

QByteArrayView ToUtf8Decoder::decode(QByteArrayView piece, QByteArray& scratch) {
    scratch.resize(0);
    if (isCp932_) {
        cp932_.decode(piece, scratch);
        return scratch;
    }
    if (other_) {
        other_->decode(piece, scratch);
        return scratch;
    }
    // joined_ is a member because the view given back for well-formed UTF-8 points into it until
    // the next call.
    if (!carry_.isEmpty()) {
        joined_ = carry_;
        joined_.append(piece);
        piece = joined_;
        carry_.clear();
    }
    const qsizetype complete = completeUtf8Prefix(piece);
    // The carried bytes are not decoded here; the next piece or finish takes them.
    carry_ = piece.sliced(complete).toByteArray();
    return decodeUtf8(piece.first(complete), scratch);
}

QByteArrayView ToUtf8Decoder::finish(QByteArray& scratch) {
    scratch.resize(0);
    if (isCp932_) {
        cp932_.finish(scratch);
        return scratch;
    }
    if (other_) {
        other_->finish(scratch);
        return scratch;
    }
    if (carry_.isEmpty())
        return {};
    // A character cut by the file's end is no sign of another encoding.
    if (refuse_ && !isCutUtf8Sequence(carry_))
        throw IllFormedUtf8();
    // The carry is at most three bytes, which Qt's decoder turns into replacement characters.
    scratch = decodeText(carry_, TextEncoding::Utf8).toUtf8();
    carry_.clear();
    return scratch;
}

// Ill-formed input goes through Qt's decoder, as decodeText does, for its replacement rules.
QByteArrayView ToUtf8Decoder::decodeUtf8(QByteArrayView complete, QByteArray& scratch) {
    if (scanUtf8(complete).valid)
        return complete;
    if (refuse_)
        throw IllFormedUtf8();
    scratch = decodeText(complete, TextEncoding::Utf8).toUtf8();
    return scratch;
}

} // namespace quirna
