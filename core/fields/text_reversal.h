// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/fields/utf8_builders.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace quirna {

// Reverse without a second copy of the text. A reverse can hand on nothing before it has seen
// the last field, so building it from the fields as they are read needs room for all of them
// beside the new document. When the bytes read back from the work file are exactly the text and
// the CR LF written after it (decoded() checks them as they come), the fields are the text's
// own, and build() takes them from the text in memory instead, from its end, a stretch at a
// time: every stretch starts after an LF, where the field rules start afresh, so the stretches'
// fields, each stretch reversed on its own, are the whole text's fields reversed.
class TextReversal {
  public:
    // `text` must stay as it is until build() is done. Stretches are about `stretchBytes` long
    // (longer where a line is).
    explicit TextReversal(QByteArrayView text, qsizetype stretchBytes = qsizetype(1) << 20)
        : text_(text), stretch_(stretchBytes) {}

    // The next bytes read back, in order.
    void decoded(QByteArrayView bytes);
    // Whether the bytes read back were the text and CR LF, every one of them.
    bool matched() const { return same_ && seen_ == text_.size() + 2; }
    qsizetype textBytes() const { return text_.size(); }

    // The reversed lines, piece by piece in order; put(piece, textBytesDone) may take the
    // piece's bytes (it is left to be dropped). Only when matched().
    void build(const std::function<void(QByteArray& piece, qsizetype done)>& put) const;

    // What builds the reverse where the bytes read back were not the text.
    static Utf8ReverseBuilder fallback(qsizetype textBytes) {
        return Utf8ReverseBuilder(textBytes + 2);
    }

  private:
    qsizetype stretchStart(qsizetype end) const;

    QByteArrayView text_;
    qsizetype stretch_;
    qsizetype seen_ = 0;
    bool same_ = true;
};

} // namespace quirna
