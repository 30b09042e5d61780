// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/document_decoder.h"

namespace quirna {

// With `known`, the decoder starts at once, so decode never takes the ASCII path that asks
// detect_.
DocumentDecoder::DocumentDecoder(Detect detect, Sink sink, std::optional<TextEncoding> known)
    : detect_(std::move(detect)), sink_(std::move(sink)) {
    if (known)
        start(*known);
}

void DocumentDecoder::start(TextEncoding encoding) {
    encoding_ = encoding;
    decoder_.emplace(encoding);
    // The mark's bytes count toward offset_, but decode drops them before decoding, even when they
    // arrive split over several pieces.
    markLeft_ = byteOrderMark(encoding).size();
}

// decoded_ and joined_ start empty here: they are only scratch between a decode and its flush.
DocumentDecoder::DocumentDecoder(const DocumentDecoder& other)
    : detect_(other.detect_), sink_(other.sink_), encoding_(other.encoding_),
      decoder_(other.decoder_), offset_(other.offset_), escapesAsk_(other.escapesAsk_),
      refuseUtf8_(other.refuseUtf8_), markLeft_(other.markLeft_), joiner_(other.joiner_) {}

DocumentDecoder& DocumentDecoder::operator=(const DocumentDecoder& other) {
    if (this == &other)
        return *this;
    detect_ = other.detect_;
    sink_ = other.sink_;
    encoding_ = other.encoding_;
    decoder_.reset(); // its table references make it copyable but not assignable
    if (other.decoder_)
        decoder_.emplace(*other.decoder_);
    offset_ = other.offset_;
    escapesAsk_ = other.escapesAsk_;
    refuseUtf8_ = other.refuseUtf8_;
    markLeft_ = other.markLeft_;
    joiner_ = other.joiner_;
    return *this;
}

DocumentDecoder DocumentDecoder::AfterLineEnd(std::optional<TextEncoding> encoding, qint64 offset) {
    // Starts without callbacks, so the caller must rebind before decoding. start() is not called,
    // which leaves markLeft_ at 0, since any mark lay in the bytes already written.
    DocumentDecoder decoder({}, {});
    decoder.encoding_ = encoding;
    if (encoding)
        decoder.decoder_.emplace(*encoding);
    decoder.offset_ = offset;
    decoder.joiner_.continueAfterFields();
    return decoder;
}

void DocumentDecoder::rebind(Detect detect, Sink sink) {
    detect_ = std::move(detect);
    sink_ = std::move(sink);
}

void DocumentDecoder::refuseIllFormedUtf8(bool refuse) {
    refuseUtf8_ = refuse;
    // A UTF-8 that was known from the start is never refused; one detect chose may be let go.
    if (!refuse && decoder_)
        decoder_->refuseIllFormed(false);
}

QByteArray DocumentDecoder::unfinishedEnd() const {
    QByteArray end;
    // Finishes a copy whose sink gathers into `end`, so this decoder and its own sink stay
    // untouched.
    DocumentDecoder rest(*this);
    rest.rebind(detect_, [&end](QByteArray& piece) { end.append(piece); });
    rest.finish();
    return end;
}

void DocumentDecoder::decode(QByteArrayView piece) {
    while (!encoding_) {
        // Bytes before the first one that asks are ASCII, which reads the same in every encoding,
        // so they are joined as they are.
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
            if (*encoding == TextEncoding::Utf8)
                decoder_->refuseIllFormed(refuseUtf8_);
        } else { // an ESC of no ISO-2022-JP text
            // That ESC is passed on as ASCII, and from then on only a byte of 0x80 or more asks
            // detect_ again.
            escapesAsk_ = false;
            join(piece.first(1));
            ++offset_;
            piece = piece.sliced(1);
        }
    }
    // With a 3-byte mark arriving as pieces of 2 and 5 bytes, the first piece yields nothing and 1
    // byte is dropped from the second.
    const qsizetype mark = std::min(markLeft_, piece.size());
    markLeft_ -= mark;
    offset_ += piece.size();
    join(decoder_->decode(piece.sliced(mark), decoded_));
    flush();
}

TextEncoding DocumentDecoder::finish() {
    // Hands on what the decoder still holds, such as a character cut short at the end, before the
    // joiner closes the last field.
    if (decoder_)
        join(decoder_->finish(decoded_));
    joiner_.finish();
    flush();
    // A file of ASCII only never decided its encoding and is reported as CP932.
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
    // The encoding comes from detectEncoding on all the bytes, so this detect callback is never
    // asked.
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
