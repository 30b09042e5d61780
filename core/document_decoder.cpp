/*
 * Turns document bytes, given piece by piece to decode, into UTF-8 for the sink. Until an encoding
 * is set, bytes that firstAskingByte lets pass are joined unchanged, and detect is asked at the
 * first byte it stops on. After that, the encoding's decoder converts each piece. Output collects
 * in joined_ through the joiner, flush hands it to the sink after every piece, and finish comes
 * last.
 */
#include "core/document_decoder.h"

namespace quirna {

DocumentDecoder::DocumentDecoder(Detect detect, Sink sink, std::optional<TextEncoding> known)
    : detect_(std::move(detect)), sink_(std::move(sink)) {
    if (known)
        start(*known);
}

void DocumentDecoder::start(TextEncoding encoding) {
    encoding_ = encoding;
    decoder_.emplace(encoding);
    // markLeft_ counts the byte order mark bytes still to drop; decode takes them off the pieces
    // that follow.
    markLeft_ = byteOrderMark(encoding).size();
}

void DocumentDecoder::decode(QByteArrayView piece) {
    while (!encoding_) {
        const qsizetype ascii = firstAskingByte(piece, 0, escapesAsk_);
        join(piece.first(ascii));
        offset_ += ascii;
        piece = piece.sliced(ascii);
        if (piece.isEmpty()) {
            flush();
            return;
        }
        if (const std::optional<TextEncoding> encoding = detect_(offset_)) {
            start(*encoding);
        } else { // an ESC of no ISO-2022-JP text
            escapesAsk_ = false;
            join(piece.first(1));
            ++offset_;
            piece = piece.sliced(1);
        }
    }
    // A mark split across pieces is dropped in parts: a three-byte mark fed as 2 then 5 bytes
    // drops 2 bytes from the first piece and 1 from the next.
    const qsizetype mark = std::min(markLeft_, piece.size());
    markLeft_ -= mark;
    offset_ += piece.size();
    join(decoder_->decode(piece.sliced(mark), decoded_));
    flush();
}

TextEncoding DocumentDecoder::finish() {
    if (decoder_)
        join(decoder_->finish(decoded_));
    joiner_.finish();
    flush();
    // If no encoding was ever set, finish reports CP932.
    return encoding_.value_or(TextEncoding::Cp932);
}

void DocumentDecoder::join(QByteArrayView utf8) {
    joiner_.join(utf8, joined_);
}

void DocumentDecoder::flush() {
    if (!joined_.isEmpty())
        sink_(joined_);
    joined_.resize(0); // keeps its room for the next piece
}

QByteArray DecodeDocument(QByteArrayView fileBytes, TextEncoding* encoding) {
    QByteArray text;
    DocumentDecoder decoder([](qint64) -> std::optional<TextEncoding> { return std::nullopt; },
                            [&text](QByteArrayView piece) { text.append(piece); },
                            detectEncoding(fileBytes));
    decoder.decode(fileBytes);
    const TextEncoding detected = decoder.finish();
    if (encoding)
        *encoding = detected;
    return text;
}

} // namespace quirna
