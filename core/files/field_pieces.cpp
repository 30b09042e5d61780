// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/field_pieces.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quirna {
namespace {

// The first CR, LF or comma at or after p, and with `quote` also the first double quote; end
// when there is none.
template <bool quote> const char* findStop(const char* p, const char* end) {
    if constexpr (quote)
        return findFirstOf<'\r', '\n', ',', '"'>(p, end);
    else
        return findFirstOf<'\r', '\n', ','>(p, end);
}

// Where a line of plain lines ends (`stop`, the first CR, LF, comma or quote after its start):
// after its CR LF, or null when the stop is no CR LF or the next line starts with a space.
const char* afterPlainLine(const char* stop, const char* end) {
    if (end - stop < 2 || stop[0] != '\r' || stop[1] != '\n')
        return nullptr;
    return stop + 2;
}

// The longest start of the bytes made of whole lines in which no field differs from its line:
// lines ended by CR LF, none starting with a space, and no comma or quote anywhere (the case
// FieldReader::joinRest takes without a copy). Such lines join to themselves. Sixteen bytes are
// looked at a time where the processor can, every stop in them taken from one mask: a log's
// lines are a few such blocks each.
qsizetype plainLines(QByteArrayView bytes) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* p = begin;
    qsizetype plain = 0;
    if (p < end && *p == ' ')
        return 0;
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                                        _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))),
                                           _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(',')),
                                                        _mm_cmpeq_epi8(block, _mm_set1_epi8('"'))));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        const char* next = p + 16;
        while (mask != 0) {
            const int at = __builtin_ctz(mask);
            const char* lineEnd = afterPlainLine(p + at, end);
            if (!lineEnd)
                return plain;
            plain = lineEnd - begin;
            if (lineEnd < end && *lineEnd == ' ')
                return plain;
            mask &= ~(3u << at); // the CR and its LF
            next = std::max(next, lineEnd);
        }
        p = next;
    }
#endif
    for (;;) {
        const char* lineEnd = afterPlainLine(findStop<true>(p, end), end);
        if (!lineEnd)
            return plain;
        p = lineEnd;
        plain = p - begin;
        if (p < end && *p == ' ')
            return plain;
    }
}

} // namespace

const char* findPlainFieldEnd(const char* p, const char* end) {
    return findStop<false>(p, end);
}

// Runs of plain lines are copied whole; each other line goes through the scanner, after which
// the next run is looked for.
void FieldJoiner::join(QByteArrayView piece, QByteArray& out) {
    // A byte joins to two at most (a comma or a lone CR or LF becomes CR LF), and the first one
    // to three when it starts a field after the last piece's delimiter.
    const qsizetype start = out.size();
    out.resize(start + 2 * piece.size() + 2);
    events_.to = out.data() + start;
    while (!piece.isEmpty()) {
        const qsizetype plain = scanner_.betweenFields() ? plainLines(piece) : 0;
        if (plain > 0) {
            // The lines but for the last one's CR LF, which the next field's start writes.
            events_.startField();
            events_.content(piece.data(), piece.data() + plain - 2);
            piece = piece.sliced(plain);
            continue;
        }
        const void* lineFeed = std::memchr(piece.data(), '\n', static_cast<size_t>(piece.size()));
        const qsizetype line =
            lineFeed ? static_cast<const char*>(lineFeed) - piece.data() + 1 : piece.size();
        scanner_.scan(piece.data(), piece.data() + line);
        piece = piece.sliced(line);
    }
    out.truncate(events_.to - out.constData());
    events_.to = nullptr;
}

} // namespace quirna
