// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/cp932_table.h"

#include "core/encoding/ascii_word.h"
#include "core/encoding/jis_table.h"
#include "core/encoding/piece_codec.h"
#include "core/encoding/utf8_sequence.h"

#include <cstdint>
#include <cstring>

namespace quirna {
namespace {

bool inRange(uchar byte, uchar low, uchar high) {
    return byte >= low && byte <= high;
}

// The standard's EUC-JP decoder: 0x8E and a byte give a half-width katakana, 0x8F and two
// bytes a JIS X 0212 character, two bytes from A1 to FE a JIS X 0208 one. An ASCII byte that
// ends a sequence too early is read again on its own.
class EucJpDecoder final : public PieceDecoder {
  public:
    void decode(QByteArrayView bytes, QByteArray& out) override {
        const auto* p = reinterpret_cast<const uchar*>(bytes.data());
        const uchar* end = p + bytes.size();
        const qsizetype start = out.size();
        out.resize(start + 3 * (bytes.size() + 2));
        char* to = out.data() + start;
        while (p < end) {
            if (lead_ == 0) {
                to = CopyAsciiRun(p, end, to);
                to = pairRun(p, end, to);
                if (p == end)
                    break;
                const uchar byte = *p++;
                if (byte < 0x80)
                    *to++ = static_cast<char>(byte);
                else if (byte == 0x8E || byte == 0x8F || inRange(byte, 0xA1, 0xFE))
                    lead_ = byte;
                else
                    to = error(to);
                continue;
            }
            to = trail(*p, to);
            if (!restored_)
                ++p;
            restored_ = false;
        }
        out.truncate(to - out.constData());
    }

    void finish(QByteArray& out) override {
        if (lead_ != 0)
            out.append(utf8::kReplacement);
        lead_ = 0;
        jis0212_ = false;
    }

    std::unique_ptr<PieceDecoder> clone() const override {
        return std::make_unique<EucJpDecoder>(*this);
    }

  private:
    // Whole JIS X 0208 characters from p on, through the table of their UTF-8: most Japanese.
    // Stops before any other byte, and before a pair the table has no character for.
    char* pairRun(const uchar*& p, const uchar* end, char* to) const {
        while (end - p >= 2 && inRange(p[0], 0xA1, 0xFE) && inRange(p[1], 0xA1, 0xFE)) {
            const quint32 entry = table_.jis0208Utf8((p[0] - 0xA1) * 94 + p[1] - 0xA1);
            if (entry == Cp932Table::kUnmapped)
                break;
            std::memcpy(to, &entry, 3); // little-endian: the first byte lowest
            to += Cp932Table::length(entry);
            p += 2;
        }
        return to;
    }

    static char* error(char* to) {
        std::memcpy(to, utf8::kReplacement, 3);
        return to + 3;
    }

    // The byte after a lead byte; sets restored_ when the byte is to be read again.
    char* trail(uchar byte, char* to) {
        const uchar lead = lead_;
        lead_ = 0;
        char16_t point = 0;
        if (lead == 0x8E && inRange(byte, 0xA1, 0xDF)) {
            point = static_cast<char16_t>(0xFF61 - 0xA1 + byte);
        } else if (lead == 0x8F && inRange(byte, 0xA1, 0xFE)) {
            jis0212_ = true;
            lead_ = byte;
            return to;
        } else if (inRange(lead, 0xA1, 0xFE) && inRange(byte, 0xA1, 0xFE)) {
            const int pointer = (lead - 0xA1) * 94 + byte - 0xA1;
            point = jis0212_ ? table_.jis0212(pointer) : table_.jis0208(pointer);
        }
        jis0212_ = false;
        if (point != 0)
            return utf8::put(to, point);
        restored_ = byte < 0x80;
        return error(to);
    }

    const JisTable& table_ = JisTable::Get();
    uchar lead_ = 0;
    bool jis0212_ = false;
    bool restored_ = false;
};

class EucJpEncoder final : public PieceEncoder {
  public:
    qsizetype encode(QByteArrayView utf8, QByteArray& out) override {
        // Never longer than the UTF-8: three bytes at most for a sequence of two or more.
        unmappable_ = 0;
        utf8::encodeAppending(utf8, out, utf8.size(), *this, to_);
        return unmappable_;
    }

    // utf8::readAll's calls.
    void asciiWord(const uchar* p) {
        std::memcpy(to_, p, 8);
        to_ += 8;
    }
    void character(char32_t point) {
        if (point < 0x80)
            *to_++ = static_cast<char>(point);
        else if (!put(point, to_))
            illFormed();
    }
    void illFormed() {
        *to_++ = '?';
        ++unmappable_;
    }

  private:
    bool put(char32_t point, char*& to) const {
        if (point >= 0xFF61 && point <= 0xFF9F) {
            *to++ = '\x8E';
            *to++ = static_cast<char>(point - 0xFF61 + 0xA1);
            return true;
        }
        if (point >= 0x10000 || isLookAlikeOnly(point))
            return false;
        const quint16 pointer = table_.pointer(static_cast<char16_t>(point));
        if (pointer == JisTable::kNone)
            return false;
        *to++ = static_cast<char>(0xA1 + pointer / 94);
        *to++ = static_cast<char>(0xA1 + pointer % 94);
        return true;
    }

    const JisTable& table_ = JisTable::Get();
    char* to_ = nullptr;
    qsizetype unmappable_ = 0;
};

} // namespace

std::unique_ptr<PieceDecoder> makeEucJpDecoder() {
    return std::make_unique<EucJpDecoder>();
}

std::unique_ptr<PieceEncoder> makeEucJpEncoder() {
    return std::make_unique<EucJpEncoder>();
}

} // namespace quirna
