// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fields/utf8_builders.h"

#include "core/encoding/text_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quirna {

namespace {

constexpr char kCrLf[] = "\r\n";

// The bytes of [begin, end) in reverse order at out, eight at a time.
void reverseCopy(const char* begin, const char* end, char* out) {
    while (end - begin >= 8) {
        std::uint64_t word;
        end -= 8;
        std::memcpy(&word, end, sizeof word);
        word = __builtin_bswap64(word);
        std::memcpy(out, &word, sizeof word);
        out += 8;
    }
    std::reverse_copy(begin, end, out);
}

// Makes room for `bytes` more at the end of `out` and gives where it starts: one size check for
// a whole line, where appending its parts one by one would make one each.
char* appendRoom(QByteArray& out, qsizetype bytes) {
    const qsizetype start = out.size();
    out.resize(start + bytes);
    return out.data() + start;
}

} // namespace

Utf8ReverseBuilder::Utf8ReverseBuilder(qsizetype sizeHint) {
    buffer_.reserve(sizeHint);
}

// As ReverseBuilder: every line is written backwards (LF, CR, the field reversed) in reading
// order, and one reversal of the whole buffer at the end puts the lines in reverse order and
// every line, each multi-byte character included, the right way round.
void Utf8ReverseBuilder::add(QByteArrayView field) {
    if (field.isEmpty())
        return;
    char* out = appendRoom(buffer_, 2 + field.size());
    out[0] = '\n';
    out[1] = '\r';
    reverseCopy(field.begin(), field.end(), out + 2);
}

QByteArray Utf8ReverseBuilder::take() {
    std::reverse(buffer_.begin(), buffer_.end());
    return std::move(buffer_);
}

qsizetype Utf8ReverseBuilder::takePiece(qsizetype maxBytes, QByteArray& piece) {
    const qsizetype bytes = std::min(maxBytes, buffer_.size() - taken_);
    piece.resize(bytes);
    const char* end = buffer_.cend() - taken_;
    reverseCopy(end - bytes, end, piece.data());
    taken_ += bytes;
    if (taken_ == buffer_.size()) {
        buffer_ = QByteArray();
        taken_ = 0;
    }
    return bytes;
}

// A UTF-8 match always starts on a character boundary, so the first match of the bytes is the
// first occurrence of the text. A surrogate without its partner has no UTF-8 form (toUtf8 would
// make it "?"), and no text read from a file holds one: such a search text is never found.
Utf8TailcutBuilder::Utf8TailcutBuilder(const QString& searchText, qsizetype sizeHint)
    : searchText_(searchText.toUtf8()),
      canOccur_(countUnmappable(searchText, TextEncoding::Utf8) == 0) {
    result_.reserve(sizeHint);
}

void Utf8TailcutBuilder::add(QByteArrayView field) {
    if (field.isEmpty())
        return;
    const qsizetype position = canOccur_ ? field.indexOf(searchText_) : -1;
    const QByteArrayView kept = position >= 0 ? field.first(position) : field;
    char* out = appendRoom(result_, kept.size() + 2);
    std::memcpy(out, kept.data(), size_t(kept.size()));
    std::memcpy(out + kept.size(), kCrLf, 2);
}

Utf8LineinsBuilder::Utf8LineinsBuilder(qsizetype sizeHint) {
    result_.reserve(sizeHint);
}

void Utf8LineinsBuilder::add(QByteArrayView field) {
    static constexpr char kRuleLine[] = "--------------------\r\n";
    static_assert(sizeof kRuleLine - 1 == kRuleLength + 2);
    if (field.isEmpty())
        return;
    char* out = appendRoom(result_, field.size() + 2 + kRuleLength + 2);
    std::memcpy(out, field.data(), size_t(field.size()));
    std::memcpy(out + field.size(), kCrLf, 2);
    std::memcpy(out + field.size() + 2, kRuleLine, kRuleLength + 2);
}

} // namespace quirna
