// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace quirna {

// UTF-8 text with a gap at the place of the last edit, as an editor holds it: a run of edits
// near one another moves only the bytes between them, whatever the size of the text. Used to
// replay a journal's edits on a text of any size.
class GapText {
  public:
    GapText() = default;
    explicit GapText(QByteArray text);

    qint64 size() const { return qint64(buffer_.size()) - gapLength(); }
    // Room for a text of `bytes` in all, so that loading it moves nothing.
    void reserve(qint64 bytes);
    // Appends at the end (loading the text).
    void append(QByteArrayView bytes);
    // False when the place lies outside the text.
    bool insert(qint64 position, QByteArrayView bytes);
    bool erase(qint64 position, qint64 length);
    // The whole text in one piece: closes the gap (moves it to the end).
    QByteArrayView view();
    // The whole text, handed over; the object is empty afterwards.
    QByteArray take();

  private:
    qint64 gapLength() const { return gapEnd_ - gapStart_; }
    void moveGap(qint64 position);
    void makeRoom(qint64 bytes);

    QByteArray buffer_;
    qint64 gapStart_ = 0;
    qint64 gapEnd_ = 0;
};

} // namespace quirna
