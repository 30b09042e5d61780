#include "core/field_pieces.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quirna {
namespace {

constexpr bool isStop(char c, bool quote) {
    return c == '\r' || c == '\n' || c == ',' || (quote && c == '"');
}

// The first CR, LF or comma at or after p, and with `quote` also the first double quote; end
// when there is none. Sixteen bytes at a time where the processor can, eight otherwise: a line
// of a log is a few of these.
template <bool quote> const char* findStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i comma = _mm_set1_epi8(',');
    [[maybe_unused]] const __m128i quoteMark = _mm_set1_epi8('"');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                         _mm_cmpeq_epi8(bytes, comma));
        if constexpr (quote)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, quoteMark));
        if (const int mask = _mm_movemask_epi8(hits))
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (wordHolds(word, '\r') || wordHolds(word, '\n') || wordHolds(word, ',') ||
            (quote && wordHolds(word, '"')))
            break;
    }
    while (p < end && !isStop(*p, quote))
        ++p;
    return p;
}

// The longest start of the bytes made of whole lines in which no field differs from its line:
// lines ended by CR LF, none starting with a space, and no comma or quote anywhere (the case
// FieldReader::joinRest takes without a copy). Such lines join to themselves.
qsizetype plainLines(QByteArrayView bytes) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* p = begin;
    qsizetype plain = 0;
    if (p < end && *p == ' ')
        return 0;
    for (;;) {
        p = findStop<true>(p, end);
        if (end - p < 2 || p[0] != '\r' || p[1] != '\n')
            return plain;
        p += 2;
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
    // The joined fields never outgrow their text but for the CR LF that a comma becomes.
    out.reserve(out.size() + piece.size() + 16);
    events_.out = &out;
    while (!piece.isEmpty()) {
        const qsizetype plain = scanner_.betweenFields() ? plainLines(piece) : 0;
        if (plain > 0) {
            // The lines but for the last one's CR LF, which the next field's start writes.
            events_.startField();
            out.append(piece.data(), plain - 2);
            piece = piece.sliced(plain);
            continue;
        }
        const qsizetype lineFeed = piece.indexOf('\n');
        const qsizetype line = lineFeed < 0 ? piece.size() : lineFeed + 1;
        scanner_.scan(piece.data(), piece.data() + line);
        piece = piece.sliced(line);
    }
    events_.out = nullptr;
}

} // namespace quirna
