// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/plain_search.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace quirna {

namespace {

// The bytes the needle's two probes are compared with are picked among its rarest in a sample
// of the text: the fewer places both probes agree, the fewer candidates are checked whole.
constexpr qsizetype kSampleBytes = 64 * 1024;

// Every byte of the sample is counted. When folding, a letter's weight adds the count for the byte
// as given to the count for the byte with bit 0x20 cleared. The rarest index is chosen first, then
// the rarest index other than it, and the two are stored in text order.
Probe chooseProbe(const QByteArray& needle, bool fold, QByteArrayView sample) {
    std::array<qsizetype, 256> counts{};
    for (const char byte : sample)
        ++counts[static_cast<unsigned char>(byte)];
    const auto weight = [&](qsizetype at) {
        const auto byte = static_cast<unsigned char>(needle[at]);
        return fold && isAsciiLetter(byte) ? counts[byte] + counts[byte & ~0x20] : counts[byte];
    };
    qsizetype first = 0;
    for (qsizetype at = 1; at < needle.size(); ++at)
        if (weight(at) < weight(first))
            first = at;
    // second starts at an index other than first, so a needle of two or more bytes gets two
    // distinct positions. A one-byte needle gets 0 for both, since the loop skips index 0.
    qsizetype second = first == 0 ? needle.size() - 1 : 0;
    for (qsizetype at = 0; at < needle.size(); ++at)
        if (at != first && weight(at) < weight(second))
            second = at;
    Probe probe;
    probe.at1 = std::min(first, second);
    probe.at2 = std::max(first, second);
    probe.byte1 = static_cast<unsigned char>(needle[probe.at1]);
    probe.byte2 = static_cast<unsigned char>(needle[probe.at2]);
    // When folding a letter, the text byte has 0x20 set before it is compared with the needle
    // byte.
    probe.or1 = fold && isAsciiLetter(probe.byte1) ? 0x20 : 0;
    probe.or2 = fold && isAsciiLetter(probe.byte2) ? 0x20 : 0;
    return probe;
}

// Candidates among the starts [s, last] go to `check`, which gives true to stop; gives the
// start where it stopped, or -1. Thirty-two places a step with AVX2, sixteen with SSE2.
template <typename Check>
qsizetype scanScalar(const char* text, qsizetype s, qsizetype last, const Probe& probe,
                     Check& check) {
    // The whole check runs only at starts where both probe bytes agree.
    for (; s <= last; ++s) {
        if ((static_cast<unsigned char>(text[s + probe.at1]) | probe.or1) == probe.byte1 &&
            (static_cast<unsigned char>(text[s + probe.at2]) | probe.or2) == probe.byte2 &&
            check(s))
            return s;
    }
    return -1;
}

#if defined(__SSE2__)
template <typename Check>
qsizetype scanSse2(const char* text, qsizetype s, qsizetype last, const Probe& probe,
                   Check& check) {
    const __m128i byte1 = _mm_set1_epi8(char(probe.byte1));
    const __m128i byte2 = _mm_set1_epi8(char(probe.byte2));
    const __m128i or1 = _mm_set1_epi8(char(probe.or1));
    const __m128i or2 = _mm_set1_epi8(char(probe.or2));
    // s + 15 <= last keeps all 16 starts of a step inside [s, last]. The starts left over go to
    // the scalar loop.
    for (; s + 15 <= last; s += 16) {
        const __m128i at1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + s + probe.at1));
        const __m128i at2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + s + probe.at2));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(at1, or1), byte1),
                                           _mm_cmpeq_epi8(_mm_or_si128(at2, or2), byte2));
        // Each set bit is a start where both probes agree. Clearing the lowest bit each turn hands
        // out candidates in increasing order, so the first one the check accepts is the leftmost
        // match.
        for (auto mask = unsigned(_mm_movemask_epi8(both)); mask != 0; mask &= mask - 1) {
            const qsizetype candidate = s + __builtin_ctz(mask);
            if (check(candidate))
                return candidate;
        }
    }
    return scanScalar(text, s, last, probe, check);
}

// target("avx2") lets this one function use AVX2 instructions. It is called only after hasAvx2
// confirms the CPU supports them.
template <typename Check>
__attribute__((target("avx2"))) qsizetype scanAvx2(const char* text, qsizetype s, qsizetype last,
                                                   const Probe& probe, Check& check) {
    const __m256i byte1 = _mm256_set1_epi8(char(probe.byte1));
    const __m256i byte2 = _mm256_set1_epi8(char(probe.byte2));
    const __m256i or1 = _mm256_set1_epi8(char(probe.or1));
    const __m256i or2 = _mm256_set1_epi8(char(probe.or2));
    for (; s + 31 <= last; s += 32) {
        const __m256i at1 =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + s + probe.at1));
        const __m256i at2 =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + s + probe.at2));
        const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(at1, or1), byte1),
                                              _mm256_cmpeq_epi8(_mm256_or_si256(at2, or2), byte2));
        for (auto mask = unsigned(_mm256_movemask_epi8(both)); mask != 0; mask &= mask - 1) {
            const qsizetype candidate = s + __builtin_ctz(mask);
            if (check(candidate))
                return candidate;
        }
    }
    // The tail shorter than 32 starts goes through the 16-wide loop and then the scalar one.
    return scanSse2(text, s, last, probe, check);
}

bool hasAvx2() {
    // The CPU is queried once; the static is initialized a single time even when several threads
    // reach it.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

template <typename Check>
qsizetype scanCandidates(const char* text, qsizetype s, qsizetype last, const Probe& probe,
                         Check& check) {
#if defined(__SSE2__)
    if (hasAvx2())
        return scanAvx2(text, s, last, probe, check);
    return scanSse2(text, s, last, probe, check);
#else
    return scanScalar(text, s, last, probe, check);
#endif
}

} // namespace

// The first start in [from, last] where the needle is, or -1; the probe is chosen on the first
// call, from the text at `from`.
qsizetype findNeedle(const TextSearch::Plain& plain, Probe& probe, bool& probed,
                     QByteArrayView text, qsizetype from, qsizetype last) {
    // An empty range gives -1 without choosing a probe.
    if (last < from)
        return -1;
    // The probe is sampled from at most 64 KiB at from, and the probed flag makes later calls
    // reuse it even when they start elsewhere.
    if (!probed) {
        probe = chooseProbe(plain.needle, plain.fold,
                            text.sliced(from, std::min(kSampleBytes, text.size() - from)));
        probed = true;
    }
    // Each candidate the probes let through is confirmed against the whole needle at that start.
    auto check = [&](qsizetype start) { return plain.matchesAt(text.data() + start); };
    return scanCandidates(text.data(), from, last, probe, check);
}
} // namespace quirna
