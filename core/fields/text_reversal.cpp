// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fields/text_reversal.h"

#include "core/files/field_pieces.h"

#include <algorithm>
#include <cstring>

namespace quirna {

namespace {

constexpr char kCrLf[] = "\r\n";

} // namespace

void TextReversal::decoded(QByteArrayView bytes) {
    if (!same_)
        return;
    const qsizetype inText = std::clamp(text_.size() - seen_, qsizetype(0), bytes.size());
    const qsizetype afterText = seen_ + inText - text_.size(); // how much of CR LF came before
    const QByteArrayView tail = bytes.sliced(inText);
    // An empty text or piece may have no storage at all: memcmp must not see its null pointer.
    same_ = (inText == 0 || std::memcmp(bytes.data(), text_.data() + seen_, size_t(inText)) == 0) &&
            (tail.isEmpty() || (afterText + tail.size() <= 2 &&
                                QByteArrayView(kCrLf).sliced(afterText, tail.size()) == tail));
    seen_ += bytes.size();
}

// Just after the last LF that leaves at least a stretch before `end`, or the text's start.
qsizetype TextReversal::stretchStart(qsizetype end) const {
    if (end <= stretch_)
        return 0;
    const void* lineFeed = memrchr(text_.data(), '\n', size_t(end - stretch_));
    return lineFeed ? static_cast<const char*>(lineFeed) - text_.data() + 1 : 0;
}

void TextReversal::build(const std::function<void(QByteArray&, qsizetype)>& put) const {
    bool last = true; // the text's last stretch, which the CR LF written after it ends
    for (qsizetype end = text_.size(); end > 0 || last;) {
        const qsizetype start = stretchStart(end);
        Utf8ReverseBuilder reversed(end - start + 2);
        FieldSplitter splitter([&reversed](QByteArrayView field) { reversed.add(field); });
        splitter.split(text_.sliced(start, end - start));
        if (last)
            splitter.split(kCrLf);
        splitter.finish();
        QByteArray piece = reversed.take();
        put(piece, text_.size() - start);
        end = start;
        last = false;
    }
}

} // namespace quirna
