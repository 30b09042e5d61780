// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/encoding_detection.h"
#include "core/encoding/text_encoding.h"
#include "core/encoding/utf8_decoding.h"
#include "core/files/field_pieces.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

namespace quirna {

// A document file's bytes, piece by piece, to the text Open shows: the UTF-8 of all its fields
// joined with CR LF, exactly FieldReader(decodeText(bytes, encoding)).joinRest("\r\n") in
// UTF-8, in one pass. The field rules run on the decoded UTF-8, where a comma, a quote or a
// space is always a whole character (in ISO-2022-JP and UTF-16 such a byte may be half of a
// Japanese one). The encoding is given (a byte-order mark, UTF-16, a chosen one) or
// detectEncoding's; as ASCII reads the same in the others, it is asked for only at the first
// byte that is not ASCII or is an ESC, so that a file of ASCII never needs a look ahead.
class DocumentDecoder {
  public:
    // Takes the UTF-8 output, a piece at a time, during the call only; it may keep the bytes
    // by swapping the piece with a buffer of its own, whose room the decoder then reuses (so a
    // sink taking a QByteArrayView suits too).
    using Sink = std::function<void(QByteArray& piece)>;
    // detectEncoding of the whole file, asked when the byte at `offset` is the first that is
    // not ASCII, or the first ESC, SO or SI (every byte before it is ASCII). Nothing when that
    // starts no ISO-2022-JP text: it is then read as ASCII, and only a byte of 0x80 or more asks
    // again.
    using Detect = std::function<std::optional<TextEncoding>(qint64 offset)>;

    // With `known`, detect is never asked.
    DocumentDecoder(Detect detect, Sink sink, std::optional<TextEncoding> known = std::nullopt);
    // A decoder that goes on where a text that ended with a line end leaves off, `offset` bytes
    // into its file: what a file that Save wrote continues from. `encoding` is the text's when
    // the bytes so far decide it, nullopt while they are all ASCII.
    static DocumentDecoder AfterLineEnd(std::optional<TextEncoding> encoding, qint64 offset);

    // Goes on where `other` stands, with its callbacks (the buffers are not copied).
    DocumentDecoder(const DocumentDecoder& other);
    DocumentDecoder& operator=(const DocumentDecoder& other);
    // Other callbacks for the bytes from here on (a kept decoder's point to what is gone).
    void rebind(Detect detect, Sink sink);
    // With `refuse`, UTF-8 that detect chooses from here on (never a known UTF-8) is decoded
    // refusing ill-formed sequences: one throws IllFormedUtf8 (see
    // ToUtf8Decoder::refuseIllFormed). For a detect that takes UTF-8 before it has seen all of
    // the file. Without, what was refused becomes U+FFFD again.
    void refuseIllFormedUtf8(bool refuse);

    void decode(QByteArrayView piece);
    // The file has ended; gives its encoding.
    TextEncoding finish();
    // What finish() would hand to the sink now, left as it is: the end of the text that the
    // bytes so far leave unfinished (a U+FFFD for a character cut short, with the CR LF before
    // it when it starts a field), which bytes that come later would replace.
    QByteArray unfinishedEnd() const;
    // The encoding, once a byte that is not ASCII has decided it.
    std::optional<TextEncoding> encoding() const { return encoding_; }
    // How many of the file's bytes have been decoded.
    qint64 offset() const { return offset_; }

  private:
    void join(QByteArrayView utf8);
    void flush();
    void start(TextEncoding encoding);

    Detect detect_;
    Sink sink_;
    std::optional<TextEncoding> encoding_;
    std::optional<ToUtf8Decoder> decoder_;
    qint64 offset_ = 0;
    bool escapesAsk_ = true;
    bool refuseUtf8_ = false;
    qsizetype markLeft_ = 0; // bytes of the byte-order mark still to skip
    FieldJoiner joiner_;
    QByteArray decoded_;
    QByteArray joined_;
};

// The text Open shows for a whole file's bytes, and their encoding.
QByteArray DecodeDocument(QByteArrayView fileBytes, TextEncoding* encoding = nullptr);

} // namespace quirna
