#include "core/utf8_builders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace quirna {

namespace {

constexpr char kCrLf[] = "\r\n";

// A surrogate without its partner has no UTF-8 form (toUtf8 would make it "?"), and no text
// read from a file holds one: such a search text is never found.
bool holdsLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (unit.isSurrogate())
            return true;
    }
    return false;
}

// std::reverse, eight bytes at a time from both ends: the whole result is reversed once.
void reverseBytes(char* begin, char* end) {
    while (end - begin >= 16) {
        std::uint64_t front, back;
        std::memcpy(&front, begin, sizeof front);
        std::memcpy(&back, end - 8, sizeof back);
        front = __builtin_bswap64(front);
        back = __builtin_bswap64(back);
        std::memcpy(begin, &back, sizeof back);
        std::memcpy(end - 8, &front, sizeof front);
        begin += 8;
        end -= 8;
    }
    std::reverse(begin, end);
}

// Room for a result of about `bytes`. A large result is written once from start to end, so it
// asks for huge pages where the system gives them on request: a fault then brings in 2 MB
// rather than 4 KB, which spares most of the time spent faulting in a result of a few hundred
// megabytes. Room that stays unused is still never touched.
void reserveResult(QByteArray& buffer, qsizetype bytes) {
    constexpr qsizetype kLarge = qsizetype(8) * 1024 * 1024;
    buffer.reserve(bytes);
    if (bytes < kLarge)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + static_cast<std::uintptr_t>(bytes)) & ~(page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace

Utf8ReverseBuilder::Utf8ReverseBuilder(qsizetype sizeHint) {
    reserveResult(buffer_, sizeHint);
}

// As ReverseBuilder: every line is written backwards (LF, CR, the field reversed) in reading
// order, and one reversal of the whole buffer at the end puts the lines in reverse order and
// every line, each multi-byte character included, the right way round.
void Utf8ReverseBuilder::add(QByteArrayView field) {
    if (field.isEmpty())
        return;
    const qsizetype start = buffer_.size();
    buffer_.resize(start + 2 + field.size());
    char* out = buffer_.data() + start;
    out[0] = '\n';
    out[1] = '\r';
    std::reverse_copy(field.begin(), field.end(), out + 2);
}

QByteArray Utf8ReverseBuilder::take() {
    reverseBytes(buffer_.data(), buffer_.data() + buffer_.size());
    return std::move(buffer_);
}

// A UTF-8 match always starts on a character boundary, so the first match of the bytes is the
// first occurrence of the text.
Utf8TailcutBuilder::Utf8TailcutBuilder(const QString& searchText, qsizetype sizeHint)
    : searchText_(searchText.toUtf8()), canOccur_(!holdsLoneSurrogate(searchText)) {
    reserveResult(result_, sizeHint);
}

void Utf8TailcutBuilder::add(QByteArrayView field) {
    if (field.isEmpty())
        return;
    const qsizetype position = canOccur_ ? field.indexOf(searchText_) : -1;
    result_.append(position >= 0 ? field.first(position) : field);
    result_.append(kCrLf, 2);
}

Utf8LineinsBuilder::Utf8LineinsBuilder(qsizetype sizeHint) {
    reserveResult(result_, sizeHint);
}

void Utf8LineinsBuilder::add(QByteArrayView field) {
    static const QByteArray ruleLine = QByteArray(kRuleLength, '-') + QByteArray(kCrLf);
    if (field.isEmpty())
        return;
    result_.append(field);
    result_.append(kCrLf, 2);
    result_.append(ruleLine);
}

} // namespace quirna
