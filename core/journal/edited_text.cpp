// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal/edited_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quirna {

namespace {

// Finding a piece and making room for one cost in proportion to the pieces kept, applying them
// costs a pass over the text: the pieces kept grow with the square root of the text's size,
// which keeps the two in balance (some 16,000 for a gigabyte), and never fewer than this.
constexpr std::size_t kFewestMostPieces = 4096;

std::size_t mostPieces(qint64 textBytes) {
    return std::max(kFewestMostPieces, std::size_t(std::sqrt(double(textBytes)) / 2));
}

} // namespace

EditedText::EditedText(QByteArray text) : whole_(std::move(text)), size_(whole_.size()) {}

void EditedText::reserve(qint64 bytes) {
    if (!editing_ && bytes > whole_.size())
        whole_.reserve(qsizetype(bytes));
}

void EditedText::append(QByteArrayView bytes) {
    insert(size_, bytes);
}

bool EditedText::insert(qint64 position, QByteArrayView bytes) {
    if (position < 0 || position > size_)
        return false;
    if (bytes.isEmpty()) // an empty piece may point nowhere
        return true;
    if (!editing_ && position == size_) {
        whole_.append(bytes);
        size_ += bytes.size();
        return true;
    }
    startPieces();
    std::size_t at = pieceAt(position);
    const qint64 offset = position - cursorStart_;
    if (offset == 0 && at > 0 && endsAdded(at - 1)) {
        // Typing on: the last insert grows.
        pieces_[at - 1].length += bytes.size();
        cursorStart_ += bytes.size();
    } else {
        if (offset > 0) {
            split(at, offset);
            ++at;
        }
        pieces_.insert(pieces_.begin() + qsizetype(at), Piece{added_.size(), bytes.size(), true});
        cursor_ = at;
        cursorStart_ = position;
    }
    added_.append(bytes);
    size_ += bytes.size();
    applyWhenMany();
    return true;
}

bool EditedText::erase(qint64 position, qint64 length) {
    if (position < 0 || length < 0 || length > size_ - position)
        return false;
    if (length == 0)
        return true;
    startPieces();
    std::size_t at = pieceAt(position);
    const qint64 offset = position - cursorStart_;
    if (offset + length == pieces_[at].length && endsAdded(at)) {
        // Deleting back what was just typed: the last insert shrinks, and typing on extends it.
        pieces_[at].length -= length;
        added_.truncate(added_.size() - qsizetype(length));
        if (pieces_[at].length == 0)
            pieces_.erase(pieces_.begin() + qsizetype(at));
    } else {
        if (offset > 0) {
            split(at, offset);
            ++at;
            cursor_ = at;
            cursorStart_ = position;
        }
        std::size_t end = at;
        qint64 left = length;
        for (; left > 0 && left >= pieces_[end].length; ++end)
            left -= pieces_[end].length;
        if (left > 0) {
            pieces_[end].from += left;
            pieces_[end].length -= left;
        }
        pieces_.erase(pieces_.begin() + qsizetype(at), pieces_.begin() + qsizetype(end));
    }
    size_ -= length;
    applyWhenMany();
    return true;
}

QByteArrayView EditedText::view() {
    apply();
    return QByteArrayView(whole_.constData(), qsizetype(size_));
}

QByteArray EditedText::take() {
    apply();
    QByteArray text = std::move(whole_);
    whole_ = QByteArray();
    size_ = 0;
    return text;
}

void EditedText::startPieces() {
    if (editing_)
        return;
    pieces_.clear();
    if (size_ > 0)
        pieces_.push_back(Piece{0, size_, false});
    editing_ = true;
    cursor_ = 0;
    cursorStart_ = 0;
}

// The piece that holds the byte at `position`, or the end (pieces_.size()) for the text's size;
// cursor_ is left on it.
std::size_t EditedText::pieceAt(qint64 position) {
    while (position < cursorStart_) {
        --cursor_;
        cursorStart_ -= pieces_[cursor_].length;
    }
    while (cursor_ < pieces_.size() && position >= cursorStart_ + pieces_[cursor_].length) {
        cursorStart_ += pieces_[cursor_].length;
        ++cursor_;
    }
    return cursor_;
}

// Cuts a piece in two at 0 < offset < its length; the cursor keeps its place in the text.
void EditedText::split(std::size_t index, qint64 offset) {
    const Piece piece = pieces_[index];
    pieces_[index].length = offset;
    pieces_.insert(pieces_.begin() + qsizetype(index) + 1,
                   Piece{piece.from + offset, piece.length - offset, piece.added});
    if (cursor_ > index)
        ++cursor_;
}

// Whether the piece holds the last inserted bytes up to their end.
bool EditedText::endsAdded(std::size_t index) const {
    const Piece& piece = pieces_[index];
    return piece.added && piece.from + piece.length == added_.size();
}

void EditedText::applyWhenMany() {
    if (pieces_.size() > mostPieces(size_))
        apply();
}

// Moves every run of the old text once, straight to its new place. The runs stay in their order,
// so those moving towards the start can go first, from the first on, and those moving towards
// the end then from the last back: none of them lands on a run that has still to move. The
// inserted bytes are copied in last.
void EditedText::apply() {
    if (!editing_)
        return;
    if (size_ > whole_.size())
        whole_.resize(qsizetype(size_));
    char* data = whole_.data();
    qint64 to = 0;
    for (const Piece& piece : pieces_) {
        if (!piece.added && piece.from > to)
            std::memmove(data + to, data + piece.from, size_t(piece.length));
        to += piece.length;
    }
    for (auto piece = pieces_.rbegin(); piece != pieces_.rend(); ++piece) {
        to -= piece->length;
        if (!piece->added && piece->from < to)
            std::memmove(data + to, data + piece->from, size_t(piece->length));
    }
    for (const Piece& piece : pieces_) {
        if (piece.added)
            std::memcpy(data + to, added_.constData() + piece.from, size_t(piece.length));
        to += piece.length;
    }
    whole_.resize(qsizetype(size_));
    pieces_.clear();
    added_ = QByteArray();
    editing_ = false;
    cursor_ = 0;
    cursorStart_ = 0;
}

} // namespace quirna
