// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/piece_codec.h"

#include "core/encoding/utf16_blocks.h"
#include "core/encoding/utf8_sequence.h"

#include <algorithm>
#include <cstring>

namespace quirna {
namespace {

bool isLeadSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isTrailSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The standard's UTF-16 decoder: a surrogate without its partner, and an odd byte at the end,
// each give U+FFFD; a unit after a lone lead surrogate is read again on its own.
class Utf16Decoder final : public PieceDecoder {
  public:
    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}

    void decode(QByteArrayView bytes, QByteArray& out) override {
        const auto* p = reinterpret_cast<const uchar*>(bytes.data());
        const uchar* end = p + bytes.size();
        // Three UTF-8 bytes at most for a unit of two bytes, four for a pair of four; U+FFFD and
        // a restored unit after a pending surrogate.
        const qsizetype start = out.size();
        out.resize(start + 2 * bytes.size() + 12);
        char* to = out.data() + start;
        if (pendingByte_ >= 0 && p < end) {
            to = unit(combine(static_cast<uchar>(pendingByte_), *p++), to);
            pendingByte_ = -1;
        }
        while (end - p >= 2) {
            if (lead_ == 0)
                to = Utf16BlocksToUtf8(p, end, bigEndian_, to);
            // The block the blocks left (a surrogate in it), or the last units, one at a time.
            const uchar* stop = p + std::min<ptrdiff_t>(16, (end - p) & ~ptrdiff_t(1));
            while (p < stop) {
                to = unit(combine(p[0], p[1]), to);
                p += 2;
            }
        }
        if (p < end)
            pendingByte_ = *p;
        out.truncate(to - out.constData());
    }

    void finish(QByteArray& out) override {
        if (pendingByte_ >= 0 || lead_ != 0)
            out.append(utf8::kReplacement);
        pendingByte_ = -1;
        lead_ = 0;
    }

    std::unique_ptr<PieceDecoder> clone() const override {
        return std::make_unique<Utf16Decoder>(*this);
    }

  private:
    char16_t combine(uchar first, uchar second) const {
        return bigEndian_ ? static_cast<char16_t>((first << 8) | second)
                          : static_cast<char16_t>((second << 8) | first);
    }

    char* unit(char16_t unit, char* to) {
        if (lead_ != 0) {
            const char16_t lead = lead_;
            lead_ = 0;
            if (isTrailSurrogate(unit))
                return utf8::put(to, 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
            to = utf8::put(to, 0xFFFD);
        }
        if (isLeadSurrogate(unit)) {
            lead_ = unit;
            return to;
        }
        return utf8::put(to, isTrailSurrogate(unit) ? 0xFFFD : unit);
    }

    bool bigEndian_;
    int pendingByte_ = -1;
    char16_t lead_ = 0;
};

// UTF-16 holds every character; only a byte that starts no well-formed UTF-8 sequence becomes
// "?".
class Utf16Encoder final : public PieceEncoder {
  public:
    explicit Utf16Encoder(bool bigEndian) : bigEndian_(bigEndian) {}

    qsizetype encode(QByteArrayView utf8, QByteArray& out) override {
        Writer writer{nullptr, bigEndian_};
        utf8::encodeAppending(utf8, out, 2 * utf8.size(), writer, writer.to);
        return writer.unmappable;
    }

  private:
    struct Writer {
        char* to;
        bool bigEndian;
        qsizetype unmappable = 0;

        void asciiWord(const uchar* p) {
            const int low = bigEndian ? 1 : 0; // where a unit's low byte goes
            std::memset(to, 0, 16);
            for (int i = 0; i < 8; ++i)
                to[2 * i + low] = static_cast<char>(p[i]);
            to += 16;
        }
        void character(char32_t point) {
            if (point >= 0x10000) {
                unit(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
                point = 0xDC00 + ((point - 0x10000) & 0x3FF);
            }
            unit(static_cast<char16_t>(point));
        }
        void illFormed() {
            unit(u'?');
            ++unmappable;
        }
        void unit(char16_t value) {
            const char high = static_cast<char>(value >> 8);
            const char low = static_cast<char>(value & 0xFF);
            *to++ = bigEndian ? high : low;
            *to++ = bigEndian ? low : high;
        }
    };

    bool bigEndian_;
};

} // namespace

std::unique_ptr<PieceDecoder> makeUtf16Decoder(bool bigEndian) {
    return std::make_unique<Utf16Decoder>(bigEndian);
}

std::unique_ptr<PieceEncoder> makeUtf16Encoder(bool bigEndian) {
    return std::make_unique<Utf16Encoder>(bigEndian);
}

} // namespace quirna
