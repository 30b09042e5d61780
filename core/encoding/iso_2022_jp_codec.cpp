// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/ascii_word.h"
#include "core/encoding/cp932_table.h"
#include "core/encoding/jis_table.h"
#include "core/encoding/piece_codec.h"
#include "core/encoding/utf8_sequence.h"

#include <QChar>

#include <cstdint>
#include <cstring>

namespace quirna {
namespace {

enum class State { Ascii, Roman, Katakana, LeadByte, TrailByte, EscapeStart, Escape };

// The standard's ISO-2022-JP decoder. An escape sequence it does not know, and one that follows
// another with no character between them, is an error; so is a byte that the current set has
// no place for (a line end inside a JIS X 0208 run among them).
class Iso2022JpDecoder final : public PieceDecoder {
  public:
    void decode(QByteArrayView bytes, QByteArray& out) override {
        const qsizetype start = out.size();
        out.resize(start + 3 * (bytes.size() + 4));
        to_ = out.data() + start;
        const auto* p = reinterpret_cast<const uchar*>(bytes.data());
        const uchar* end = p + bytes.size();
        while (p < end) {
            if (state_ == State::Ascii)
                p = asciiRun(p, end);
            else if (state_ == State::LeadByte)
                p = pairRun(p, end);
            if (p < end)
                step(*p++);
        }
        out.truncate(to_ - out.constData());
    }

    void finish(QByteArray& out) override {
        const qsizetype start = out.size();
        out.resize(start + 16);
        to_ = out.data() + start;
        endOfInput();
        out.truncate(to_ - out.constData());
        state_ = outputState_ = State::Ascii;
        lead_ = 0;
        output_ = false;
    }

    std::unique_ptr<PieceDecoder> clone() const override {
        return std::make_unique<Iso2022JpDecoder>(*this);
    }

  private:
    // The runs that make up most of a file, taken without the state machine: ASCII in the ASCII
    // set, and whole JIS X 0208 characters in the two-byte set. They stop before any byte that
    // needs it.
    const uchar* asciiRun(const uchar* p, const uchar* end) {
        const uchar* start = p;
        to_ = CopyAsciiBlocks<0x0E, 0x0F, 0x1B>(p, end, to_); // SO, SI and ESC: see isShift
        while (p < end && *p < 0x80 && !isShift(*p))
            *to_++ = static_cast<char>(*p++);
        if (p != start)
            output_ = false;
        return p;
    }
    const uchar* pairRun(const uchar* p, const uchar* end) {
        const uchar* start = p;
        while (end - p >= 2 && p[0] >= 0x21 && p[0] <= 0x7E && p[1] >= 0x21 && p[1] <= 0x7E) {
            const quint32 entry = table_.jis0208Utf8((p[0] - 0x21) * 94 + p[1] - 0x21);
            if (entry == Cp932Table::kUnmapped) {
                error();
            } else {
                std::memcpy(to_, &entry, 3); // little-endian: the first byte lowest
                to_ += Cp932Table::length(entry);
            }
            p += 2;
        }
        if (p != start)
            output_ = false;
        return p;
    }

    void write(char32_t point) {
        output_ = false;
        to_ = utf8::put(to_, point);
    }
    void error() {
        std::memcpy(to_, utf8::kReplacement, 3);
        to_ += 3;
    }
    void failedWrite() {
        output_ = false;
        error();
    }

    static bool isShift(uchar byte) { return byte == 0x0E || byte == 0x0F || byte == 0x1B; }

    void step(uchar byte) {
        switch (state_) {
        case State::Ascii:
            if (byte == 0x1B)
                state_ = State::EscapeStart;
            else if (byte < 0x80 && !isShift(byte))
                write(byte);
            else
                failedWrite();
            return;
        case State::Roman:
            if (byte == 0x1B)
                state_ = State::EscapeStart;
            else if (byte == 0x5C)
                write(0x00A5);
            else if (byte == 0x7E)
                write(0x203E);
            else if (byte < 0x80 && !isShift(byte))
                write(byte);
            else
                failedWrite();
            return;
        case State::Katakana:
            if (byte == 0x1B)
                state_ = State::EscapeStart;
            else if (byte >= 0x21 && byte <= 0x5F)
                write(0xFF61 - 0x21 + byte);
            else
                failedWrite();
            return;
        case State::LeadByte:
            if (byte == 0x1B) {
                state_ = State::EscapeStart;
            } else if (byte >= 0x21 && byte <= 0x7E) {
                output_ = false;
                lead_ = byte;
                state_ = State::TrailByte;
            } else {
                failedWrite();
            }
            return;
        case State::TrailByte:
            trailByte(byte);
            return;
        case State::EscapeStart:
            if (byte == 0x24 || byte == 0x28) {
                lead_ = byte;
                state_ = State::Escape;
                return;
            }
            output_ = false;
            state_ = outputState_;
            error();
            step(byte); // read again in the set that was on
            return;
        case State::Escape:
            escape(byte);
            return;
        }
    }

    void trailByte(uchar byte) {
        if (byte == 0x1B) {
            state_ = State::EscapeStart;
            error();
            return;
        }
        state_ = State::LeadByte;
        if (byte >= 0x21 && byte <= 0x7E) {
            const char16_t point = table_.jis0208((lead_ - 0x21) * 94 + byte - 0x21);
            if (point != 0)
                to_ = utf8::put(to_, point);
            else
                error();
            return;
        }
        error();
    }

    void escape(uchar byte) {
        const uchar lead = lead_;
        lead_ = 0;
        State chosen = State::EscapeStart; // none
        if (lead == 0x28 && byte == 0x42)
            chosen = State::Ascii;
        else if (lead == 0x28 && byte == 0x4A)
            chosen = State::Roman;
        else if (lead == 0x28 && byte == 0x49)
            chosen = State::Katakana;
        else if (lead == 0x24 && (byte == 0x40 || byte == 0x42))
            chosen = State::LeadByte;
        if (chosen != State::EscapeStart) {
            state_ = outputState_ = chosen;
            const bool twoInARow = output_;
            output_ = true;
            if (twoInARow)
                error();
            return;
        }
        output_ = false;
        state_ = outputState_;
        error();
        step(lead); // both bytes are read again in the set that was on
        step(byte);
    }

    void endOfInput() {
        switch (state_) {
        case State::TrailByte:
            state_ = State::LeadByte;
            error();
            return;
        case State::EscapeStart:
            output_ = false;
            state_ = outputState_;
            error();
            return;
        case State::Escape: {
            const uchar lead = lead_;
            lead_ = 0;
            output_ = false;
            state_ = outputState_;
            error();
            step(lead);
            return;
        }
        default:
            return;
        }
    }

    const JisTable& table_ = JisTable::Get();
    State state_ = State::Ascii;
    State outputState_ = State::Ascii;
    uchar lead_ = 0;
    bool output_ = false;
    char* to_ = nullptr;
};

// The full-width katakana the standard writes for a half-width one, from Unicode's
// compatibility mappings (the two sound marks as their spacing forms).
char16_t fullWidthKatakana(char32_t point) {
    const QString decomposition = QChar(static_cast<char16_t>(point)).decomposition();
    const char16_t full = decomposition.isEmpty() ? 0 : decomposition.at(0).unicode();
    if (full == 0x3099)
        return 0x309B;
    if (full == 0x309A)
        return 0x309C;
    return full;
}

// The standard's ISO-2022-JP encoder: ASCII, JIS X 0201 Roman for U+00A5 and U+203E, and
// JIS X 0208, switched by escape sequences and back to ASCII at the end of the text.
class Iso2022JpEncoder final : public PieceEncoder {
  public:
    Iso2022JpEncoder() {
        for (char32_t point = 0xFF61; point <= 0xFF9F; ++point)
            katakana_[point - 0xFF61] = fullWidthKatakana(point);
    }

    qsizetype encode(QByteArrayView utf8, QByteArray& out) override {
        // A character takes at most three bytes of escape and two of its own, against one to
        // four of UTF-8.
        unmappable_ = 0;
        utf8::encodeAppending(utf8, out, 5 * utf8.size() + 8, *this, to_);
        return unmappable_;
    }

    // utf8::readAll's calls. Eight ASCII characters in the ASCII set, none of them a shift,
    // go out as they are.
    void asciiWord(const uchar* p) {
        if (state_ == State::Ascii && !holdsShift(p)) {
            std::memcpy(to_, p, 8);
            to_ += 8;
            return;
        }
        for (int i = 0; i < 8; ++i)
            character(p[i]);
    }
    void character(char32_t point) {
        if (!put(point, to_)) {
            *to_++ = '?';
            ++unmappable_;
        }
    }
    void illFormed() { character(0xFFFD); } // no character: "?"

    void finish(QByteArray& out) override {
        if (state_ != State::Ascii)
            out.append("\x1B(B", 3);
        state_ = State::Ascii;
    }

  private:
    void switchTo(State state, const char* escape, char*& to) {
        if (state_ == state)
            return;
        std::memcpy(to, escape, 3);
        to += 3;
        state_ = state;
    }

    // Writes the character; false when it cannot (the "?" then goes out in ASCII or Roman).
    bool put(char32_t point, char*& to) {
        const bool isAscii = point < 0x80;
        if (isAscii && (point == 0x0E || point == 0x0F || point == 0x1B)) {
            if (state_ == State::LeadByte)
                switchTo(State::Ascii, "\x1B(B", to);
            return false;
        }
        if (isAscii) {
            if (state_ != State::Roman || point == 0x5C || point == 0x7E)
                switchTo(State::Ascii, "\x1B(B", to);
            *to++ = static_cast<char>(point);
            return true;
        }
        if (point == 0x00A5 || point == 0x203E) {
            switchTo(State::Roman, "\x1B(J", to);
            *to++ = point == 0x00A5 ? '\x5C' : '\x7E';
            return true;
        }
        if (point >= 0xFF61 && point <= 0xFF9F)
            point = katakana_[point - 0xFF61];
        const quint16 pointer = point < 0x10000 && !isLookAlikeOnly(point)
                                    ? table_.pointer(static_cast<char16_t>(point))
                                    : JisTable::kNone;
        if (pointer == JisTable::kNone) {
            if (state_ == State::LeadByte)
                switchTo(State::Ascii, "\x1B(B", to);
            return false;
        }
        switchTo(State::LeadByte, "\x1B$B", to);
        *to++ = static_cast<char>(0x21 + pointer / 94);
        *to++ = static_cast<char>(0x21 + pointer % 94);
        return true;
    }

    static bool holdsShift(const uchar* p) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        const auto holds = [word](uchar byte) {
            const std::uint64_t x = word ^ (kOnes * byte);
            return ((x - kOnes) & ~x & (kOnes << 7)) != 0;
        };
        return holds(0x0E) || holds(0x0F) || holds(0x1B);
    }

    const JisTable& table_ = JisTable::Get();
    State state_ = State::Ascii; // Ascii, Roman or LeadByte (JIS X 0208)
    char16_t katakana_[0x3F];
    char* to_ = nullptr;
    qsizetype unmappable_ = 0;
};

} // namespace

std::unique_ptr<PieceDecoder> makeIso2022JpDecoder() {
    return std::make_unique<Iso2022JpDecoder>();
}

std::unique_ptr<PieceEncoder> makeIso2022JpEncoder() {
    return std::make_unique<Iso2022JpEncoder>();
}

} // namespace quirna
