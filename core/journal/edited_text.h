// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <vector>

namespace quirna {

// UTF-8 text with edits, as a journal's replay rebuilds it. The edits are kept as a list of
// pieces (runs of the text as it last stood whole, and of the inserted bytes) and applied in one
// pass when the whole text is next asked for, so edits at many places across a large text move
// its bytes once rather than once an edit. Typing and deleting on at one place change one piece.
class EditedText {
  public:
    EditedText() = default;
    explicit EditedText(QByteArray text);

    qint64 size() const { return size_; }
    // Room for a text of `bytes` in all, so that loading it moves nothing.
    void reserve(qint64 bytes);
    // Appends at the end (loading the text).
    void append(QByteArrayView bytes);
    // False when the place lies outside the text.
    bool insert(qint64 position, QByteArrayView bytes);
    bool erase(qint64 position, qint64 length);
    // The whole text in one piece: applies the edits.
    QByteArrayView view();
    // The whole text, handed over; the object is empty afterwards.
    QByteArray take();

  private:
    struct Piece {
        qint64 from = 0; // in whole_, or in added_
        qint64 length = 0;
        bool added = false;
    };

    void startPieces();
    std::size_t pieceAt(qint64 position);
    void split(std::size_t index, qint64 offset);
    bool endsAdded(std::size_t index) const;
    void applyWhenMany();
    void apply();

    QByteArray whole_;          // the text as it last stood whole
    QByteArray added_;          // every byte inserted since, in the order of the inserts
    std::vector<Piece> pieces_; // the text now, while `editing_`
    bool editing_ = false;      // false: whole_ is the text
    qint64 size_ = 0;
    // A piece and where it starts: an edit near the last one finds its piece from there.
    std::size_t cursor_ = 0;
    qint64 cursorStart_ = 0;
};

} // namespace quirna
