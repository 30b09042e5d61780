// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/utf16_blocks.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace quirna {

#if defined(__SSE2__)
namespace {

// How four units packed in 32-bit lanes, each lane holding the unit's UTF-8 in its low bytes,
// close up into their UTF-8: a byte shuffle and the length, by the lanes that take two bytes or
// more (bits 0 to 3) and three (bits 4 to 7).
struct PackTable {
    alignas(16) uchar shuffle[256][16];
    uchar length[256];
};

constexpr PackTable makePackTable() {
    PackTable table{};
    for (int index = 0; index < 256; ++index) {
        int out = 0;
        for (int lane = 0; lane < 4; ++lane) {
            const int length = 1 + ((index >> lane) & 1) + ((index >> (lane + 4)) & 1);
            for (int byte = 0; byte < length; ++byte)
                table.shuffle[index][out++] = static_cast<uchar>(4 * lane + byte);
        }
        table.length[index] = static_cast<uchar>(out);
        for (; out < 16; ++out)
            table.shuffle[index][out] = 0x80; // a zero byte, written beyond the length
    }
    return table;
}

constexpr PackTable kPackTable = makePackTable();

__m128i swapBytes(__m128i units) {
    return _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
}

// The ASCII units of the block packed to bytes (the rest come out wrong and are overwritten).
__m128i packAscii(__m128i units) {
    return _mm_packus_epi16(units, units);
}

bool allAscii(__m128i units) {
    const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}

bool holdsSurrogate(__m128i units) {
    const __m128i top = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800)))) != 0;
}

// Four units, one in each 32-bit lane, none a surrogate: the one, two or three bytes of each
// are made in its lane and the lanes closed up.
__attribute__((target("ssse3"))) char* packFour(__m128i units, char* to) {
    const __m128i six = _mm_set1_epi32(0x3F);
    const __m128i continuation = _mm_set1_epi32(0x80);
    const __m128i last = _mm_or_si128(_mm_and_si128(units, six), continuation);
    const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(units, 6), six), continuation);
    const __m128i three =
        _mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 12), _mm_set1_epi32(0xE0)),
                     _mm_or_si128(_mm_slli_epi32(middle, 8), _mm_slli_epi32(last, 16)));
    const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 6), _mm_set1_epi32(0xC0)),
                                     _mm_slli_epi32(last, 8));
    const __m128i twoOrMore = _mm_cmpgt_epi32(units, _mm_set1_epi32(0x7F));
    const __m128i threeBytes = _mm_cmpgt_epi32(units, _mm_set1_epi32(0x7FF));
    const __m128i oneOrTwo =
        _mm_or_si128(_mm_and_si128(twoOrMore, two), _mm_andnot_si128(twoOrMore, units));
    const __m128i lanes =
        _mm_or_si128(_mm_and_si128(threeBytes, three), _mm_andnot_si128(threeBytes, oneOrTwo));
    const int index = _mm_movemask_ps(_mm_castsi128_ps(twoOrMore)) |
                      (_mm_movemask_ps(_mm_castsi128_ps(threeBytes)) << 4);
    const __m128i shuffle =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kPackTable.shuffle[index]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(lanes, shuffle));
    return to + kPackTable.length[index];
}

__attribute__((target("ssse3"))) char* blocksSsse3(const uchar*& p, const uchar* end,
                                                   bool bigEndian, char* to) {
    while (end - p >= 16) {
        __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (bigEndian)
            units = swapBytes(units);
        if (allAscii(units)) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), packAscii(units));
            to += 8;
        } else if (!holdsSurrogate(units)) {
            to = packFour(_mm_unpacklo_epi16(units, _mm_setzero_si128()), to);
            to = packFour(_mm_unpackhi_epi16(units, _mm_setzero_si128()), to);
        } else {
            break;
        }
        p += 16;
    }
    return to;
}

// Blocks of ASCII only, with SSE2 alone.
char* asciiBlocks(const uchar*& p, const uchar* end, bool bigEndian, char* to) {
    while (end - p >= 16) {
        __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (bigEndian)
            units = swapBytes(units);
        if (!allAscii(units))
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), packAscii(units));
        to += 8;
        p += 16;
    }
    return to;
}

bool hasSsse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

} // namespace

char* Utf16BlocksToUtf8(const uchar*& p, const uchar* end, bool bigEndian, char* to) {
    return hasSsse3() ? blocksSsse3(p, end, bigEndian, to) : asciiBlocks(p, end, bigEndian, to);
}

#else

char* Utf16BlocksToUtf8(const uchar*&, const uchar*, bool, char* to) {
    return to;
}

#endif

} // namespace quirna
