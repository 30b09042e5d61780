#include "core/document_decoder.h"

namespace quirna {
namespace {

qsizetype asciiPrefix(QByteArrayView bytes) {
    qsizetype at = 0;
    while (at < bytes.size() && static_cast<uchar>(bytes[at]) < 0x80)
        ++at;
    return at;
}

} // namespace

DocumentDecoder::DocumentDecoder(Detect detect, Sink sink)
    : detect_(std::move(detect)), sink_(std::move(sink)) {}

DocumentDecoder::DocumentDecoder(const DocumentDecoder& other)
    : detect_(other.detect_), sink_(other.sink_), encoding_(other.encoding_),
      decoder_(other.decoder_), offset_(other.offset_), markLeft_(other.markLeft_),
      joiner_(other.joiner_) {}

DocumentDecoder& DocumentDecoder::operator=(const DocumentDecoder& other) {
    if (this == &other)
        return *this;
    detect_ = other.detect_;
    sink_ = other.sink_;
    encoding_ = other.encoding_;
    decoder_.reset(); // its table reference makes it copyable but not assignable
    if (other.decoder_)
        decoder_.emplace(*other.decoder_);
    offset_ = other.offset_;
    markLeft_ = other.markLeft_;
    joiner_ = other.joiner_;
    return *this;
}

DocumentDecoder DocumentDecoder::AfterLineEnd(std::optional<TextEncoding> encoding, qint64 offset) {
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

QByteArray DocumentDecoder::unfinishedEnd() const {
    QByteArray end;
    DocumentDecoder rest(*this);
    rest.rebind(detect_, [&end](QByteArray& piece) { end.append(piece); });
    rest.finish();
    return end;
}

void DocumentDecoder::decode(QByteArrayView piece) {
    if (!encoding_) {
        const qsizetype ascii = asciiPrefix(piece);
        join(piece.first(ascii));
        offset_ += ascii;
        piece = piece.sliced(ascii);
        if (piece.isEmpty()) {
            flush();
            return;
        }
        encoding_ = detect_(offset_);
        decoder_.emplace(*encoding_);
        markLeft_ = byteOrderMark(*encoding_).size();
    }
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
    DocumentDecoder decoder([fileBytes](qint64) { return detectEncoding(fileBytes); },
                            [&text](QByteArrayView piece) { text.append(piece); });
    decoder.decode(fileBytes);
    const TextEncoding detected = decoder.finish();
    if (encoding)
        *encoding = detected;
    return text;
}

} // namespace quirna
