// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/cp932_utf8.h"
#include "core/encoding/piece_codec.h"
#include "core/encoding/text_encoding.h"

#include <QByteArray>
#include <QByteArrayView>

namespace quirna {

// Thrown by a ToUtf8Decoder that refuses ill-formed UTF-8 (see refuseIllFormed).
struct IllFormedUtf8 {};

// File bytes in a known encoding (after any byte-order mark) to UTF-8, piece by piece: a piece
// may end inside a character. Together the pieces give exactly decodeText(all, encoding) in
// UTF-8. Well-formed UTF-8 passes through without a copy.
class ToUtf8Decoder {
  public:
    explicit ToUtf8Decoder(TextEncoding encoding)
        : isCp932_(encoding == TextEncoding::Cp932), other_(makePieceDecoder(encoding)) {}
    // Goes on from where `other` stands.
    ToUtf8Decoder(const ToUtf8Decoder& other)
        : isCp932_(other.isCp932_), refuse_(other.refuse_), cp932_(other.cp932_),
          other_(other.other_ ? other.other_->clone() : nullptr), carry_(other.carry_) {}
    ToUtf8Decoder& operator=(const ToUtf8Decoder&) = delete;

    // The UTF-8 of the piece so far as it is complete: a view of the piece itself or of
    // scratch, valid until the next call.
    QByteArrayView decode(QByteArrayView piece, QByteArray& scratch);
    // The input has ended: what is left of an unfinished character.
    QByteArrayView finish(QByteArray& scratch);
    // UTF-8 only: from now on a sequence that is not well-formed throws IllFormedUtf8 rather
    // than becoming U+FFFD (at the finish, one that the end cut short stays U+FFFD, see
    // isCutUtf8Sequence). For a text taken for UTF-8 before all of it was seen, which may turn
    // out to be in another encoding.
    void refuseIllFormed(bool refuse) { refuse_ = refuse; }

  private:
    QByteArrayView decodeUtf8(QByteArrayView complete, QByteArray& scratch);

    bool isCp932_;
    bool refuse_ = false;
    Cp932ToUtf8 cp932_;
    std::unique_ptr<PieceDecoder> other_; // EUC-JP, ISO-2022-JP, UTF-16
    QByteArray carry_;  // UTF-8: the start of a sequence that the next piece may complete
    QByteArray joined_; // UTF-8: the carried start and the next piece
};

// The bytes less a sequence at their end that they end too early for, cut at its lead byte so
// that the pieces are cut where every decoder starts afresh: size() when they end complete.
qsizetype completeUtf8Prefix(QByteArrayView bytes);

} // namespace quirna
