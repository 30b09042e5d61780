// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/gap_text.h"

#include <algorithm>
#include <cstring>

namespace quirna {

// The gap starts empty at the end of the text: gapStart_ and gapEnd_ both equal its size.
GapText::GapText(QByteArray text)
    : buffer_(std::move(text)), gapStart_(buffer_.size()), gapEnd_(buffer_.size()) {}

void GapText::reserve(qint64 bytes) {
    if (bytes > size())
        makeRoom(bytes - size());
}

void GapText::append(QByteArrayView bytes) {
    insert(size(), bytes);
}

bool GapText::insert(qint64 position, QByteArrayView bytes) {
    if (position < 0 || position > size())
        return false;
    if (bytes.isEmpty()) // an empty piece may point nowhere
        return true;
    moveGap(position);
    makeRoom(bytes.size());
    std::memcpy(buffer_.data() + gapStart_, bytes.data(), size_t(bytes.size()));
    gapStart_ += bytes.size();
    return true;
}

// Once the gap sits at position, the bytes to erase lie just after it, and moving gapEnd_ over
// them takes them into the gap without copying.
bool GapText::erase(qint64 position, qint64 length) {
    if (position < 0 || length < 0 || length > size() - position)
        return false;
    moveGap(position);
    gapEnd_ += length;
    return true;
}

QByteArrayView GapText::view() {
    moveGap(size());
    return QByteArrayView(buffer_.constData(), qsizetype(gapStart_));
}

QByteArray GapText::take() {
    moveGap(size());
    buffer_.truncate(qsizetype(gapStart_));
    QByteArray text = std::move(buffer_);
    buffer_ = QByteArray();
    gapStart_ = gapEnd_ = 0;
    return text;
}

void GapText::moveGap(qint64 position) {
    char* data = buffer_.data();
    // Moving left, the bytes between position and the gap shift to just before gapEnd_. With the
    // gap at [5,10), moveGap(3) copies bytes 3 and 4 to 8 and 9 and leaves the gap at [3,8).
    if (position < gapStart_) {
        const qint64 count = gapStart_ - position;
        std::memmove(data + gapEnd_ - count, data + position, size_t(count));
        gapStart_ = position;
        gapEnd_ -= count;
    } else if (position > gapStart_) {
        const qint64 count = position - gapStart_;
        std::memmove(data + gapStart_, data + gapEnd_, size_t(count));
        gapStart_ = position;
        gapEnd_ += count;
    }
}

// Grows by half again at least, so a text built by appends moves each byte a few times only.
void GapText::makeRoom(qint64 bytes) {
    if (gapLength() >= bytes)
        return;
    const qint64 after = qint64(buffer_.size()) - gapEnd_;
    // With 1000 bytes held in a 1000-byte buffer and 10 more wanted, newSize is max(5106, 1500) =
    // 5106.
    const qint64 newSize = std::max<qint64>(size() + bytes + 4096, qint64(buffer_.size()) * 3 / 2);
    buffer_.resize(qsizetype(newSize));
    char* data = buffer_.data();
    // The bytes after the gap move to the new end, so the gap takes all of the added room.
    std::memmove(data + newSize - after, data + gapEnd_, size_t(after));
    gapEnd_ = newSize - after;
}

} // namespace quirna
