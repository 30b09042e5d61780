// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quirna {

// Whether any of the eight bytes of the word equals the byte.
inline bool wordHolds(std::uint64_t word, char byte) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(byte));
    return ((x - kOnes) & ~x & (kOnes << 7)) != 0;
}

// The first byte at or after p that is one of `stops`, or end when there is none. Sixteen bytes
// at a time where the processor can, eight otherwise: a line of a log is a few of these.
template <char... stops> const char* findFirstOf(const char* p, const char* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(stops)))), ...);
        if (const int mask = _mm_movemask_epi8(hits))
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if ((wordHolds(word, stops) || ...))
            break;
    }
    while (p < end && ((*p != stops) && ...))
        ++p;
    return p;
}

// The field rules of FieldReader (see field_reader.h) on the bytes of a UTF-8 or CP932 text,
// piece by piece: every delimiter is an ASCII byte below 0x40, which is never part of a
// multi-byte character. The scanner tells its events what it finds:
//   startField()            a field begins (also an empty one);
//   content(begin, end)     bytes of the current field (a field may come in several runs);
//   endField()              the current field is complete.
template <typename Events> class FieldScanner {
  public:
    explicit FieldScanner(Events& events) : events_(events) {}
    // A scanner for other events that goes on where `state` stands.
    FieldScanner(Events& events, const FieldScanner& state)
        : events_(events), state_(state.state_) {}
    FieldScanner(const FieldScanner&) = delete;
    FieldScanner& operator=(const FieldScanner&) = delete;
    // Goes on where `other` stands, with its own events.
    void resumeFrom(const FieldScanner& other) { state_ = other.state_; }

    void scan(const char* p, const char* end) {
        while (p < end) {
            switch (state_) {
            case State::AfterCr:
                if (*p == '\n')
                    ++p;
                state_ = State::Begin;
                break;
            case State::Begin:
                events_.startField();
                state_ = State::Spaces;
                break;
            case State::Spaces:
                while (p < end && *p == ' ')
                    ++p;
                if (p < end && *p == '"') {
                    ++p;
                    state_ = State::Quoted;
                } else if (p < end) {
                    state_ = State::Plain;
                }
                break;
            case State::Plain:
                p = run(p, end, false);
                break;
            case State::Quoted:
                p = run(p, end, true);
                break;
            }
        }
    }

    // Between fields: what comes next starts a new one.
    bool betweenFields() const { return state_ == State::Begin; }

    // The text has ended: a field still open is complete.
    void finish() {
        if (state_ == State::Spaces || state_ == State::Plain || state_ == State::Quoted)
            events_.endField();
        state_ = State::Begin;
    }

  private:
    enum class State { Begin, Spaces, Plain, Quoted, AfterCr };

    // The first byte that ends the run.
    static const char* findEnd(const char* p, const char* end, bool quoted) {
        return quoted ? findFirstOf<'\r', '\n', '"'>(p, end) : findFirstOf<'\r', '\n', ','>(p, end);
    }

    // Content up to the next delimiter (or quote); what follows a closing quote up to the
    // delimiter belongs to the field too.
    const char* run(const char* p, const char* end, bool quoted) {
        const char* stop = findEnd(p, end, quoted);
        if (stop > p)
            events_.content(p, stop);
        if (stop == end)
            return end;
        if (*stop == '"') {
            state_ = State::Plain;
            return stop + 1;
        }
        events_.endField();
        state_ = *stop == '\r' ? State::AfterCr : State::Begin;
        return stop + 1;
    }

    Events& events_;
    State state_ = State::Begin;
};

} // namespace quirna
