// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quirna {

// Whether the eight bytes at `p` are all ASCII: the codecs copy such runs as they stand.
inline bool IsAsciiWord(const uchar* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

// Copies sixteen bytes at a time from p on to `to` where the processor can, up to the first
// byte of 0x80 or more or of `stops` (ASCII bytes that end a run too), and gives the end of the
// copy; p ends at that byte, or where fewer than sixteen bytes are left. Each block is written
// whole before it is looked at: the output needs room for 15 bytes beyond the copy, which what
// comes next overwrites.
template <uchar... stops>
inline char* CopyAsciiBlocks(const uchar*& p, const uchar* end, char* to) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
        __m128i ends = bytes; // the high bit of each byte
        ((ends = _mm_or_si128(ends, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(stops))))), ...);
        if (const int found = _mm_movemask_epi8(ends)) {
            const int count = __builtin_ctz(static_cast<unsigned>(found));
            p += count;
            return to + count;
        }
        p += 16;
        to += 16;
    }
#else
    (void)end;
#endif
    return to;
}

// Copies the ASCII bytes from p on to `to`, up to the first byte of 0x80 or more or to `end`, and
// gives the end of the copy; p ends at the byte after the run. The output needs room for 15 bytes
// beyond the copy (see CopyAsciiBlocks).
inline char* CopyAsciiRun(const uchar*& p, const uchar* end, char* to) {
    to = CopyAsciiBlocks<>(p, end, to);
    while (end - p >= 8 && IsAsciiWord(p)) {
        std::memcpy(to, p, 8);
        to += 8;
        p += 8;
    }
    while (p < end && *p < 0x80)
        *to++ = static_cast<char>(*p++);
    return to;
}

} // namespace quirna
