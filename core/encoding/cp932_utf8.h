// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/cp932_table.h"
#include "core/encoding/text_encoding.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace quirna {

// CP932 bytes to UTF-8 through Cp932Table, piece by piece: a piece may end between the two
// bytes of a character. Gives exactly what decodeText(…, Cp932) gives, in UTF-8.
class Cp932ToUtf8 {
  public:
    Cp932ToUtf8() : table_(Cp932Table::Get()) {}

    // Appends the UTF-8 of the bytes to out; a lead byte at the end waits for the next piece.
    void decode(QByteArrayView bytes, QByteArray& out);
    // The input has ended: a lead byte still waiting becomes U+FFFD.
    void finish(QByteArray& out);

  private:
    const Cp932Table& table_;
    int pendingLead_ = -1;
};

// UTF-8 to CP932 through Cp932Table, with the rules of encodeText(…, Cp932): a character CP932
// cannot hold (a supplementary one included) becomes "?". A byte that starts no well-formed
// sequence counts as one such character. Appends to out and gives the number of "?" written.
// The input should end on a character boundary (see characterBoundary).
qsizetype encodeUtf8ToCp932(QByteArrayView utf8, QByteArray& out);
// How many "?" encodeUtf8ToCp932 would write, without writing.
qsizetype countUnmappableUtf8(QByteArrayView utf8);

// Encodes all of a UTF-8 text in `encoding` in pieces of about pieceBytes of UTF-8, cut between
// characters: CP932 through encodeUtf8ToCp932, any UTF-8 encoding as it stands, without a copy,
// the others through their PieceEncoder (ISO-2022-JP ends the last piece back in ASCII).
// Hands each piece to take(piece, utf8BytesDone), which may move it out and leave another
// buffer in its place (as PiecePipeline::put does). Gives the number of "?" written.
using TakeEncodedPiece = std::function<void(QByteArray& piece, qsizetype done)>;
qsizetype encodeUtf8InPieces(QByteArrayView utf8, TextEncoding encoding, qsizetype pieceBytes,
                             const TakeEncodedPiece& take);

// The largest position <= at that does not cut a UTF-8 sequence (at when at >= size).
qsizetype characterBoundary(QByteArrayView utf8, qsizetype at);

} // namespace quirna
