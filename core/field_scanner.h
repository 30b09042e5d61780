#pragma once

#include <QtGlobal>

#include <cstdint>
#include <cstring>

namespace quirna {

// Whether any of the eight bytes of the word equals the byte.
inline bool wordHolds(std::uint64_t word, char byte) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(byte));
    return ((x - kOnes) & ~x & (kOnes << 7)) != 0;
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

    static bool ends(char byte, bool quoted) {
        return byte == '\r' || byte == '\n' || byte == (quoted ? '"' : ',');
    }

    // The first byte that ends the run: eight bytes at a time through the long runs of text.
    static const char* findEnd(const char* p, const char* end, bool quoted) {
        const char third = quoted ? '"' : ',';
        for (; end - p >= 8; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (wordHolds(word, '\r') || wordHolds(word, '\n') || wordHolds(word, third))
                break;
        }
        while (p < end && !ends(*p, quoted))
            ++p;
        return p;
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
