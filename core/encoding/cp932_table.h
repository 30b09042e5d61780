// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <memory>

namespace quirna {

// CP932 ↔ Unicode as lookup tables, built once per process from glibc's iconv ("CP932"), so
// glibc stays the one authority on the mapping. The error rules are those of the WHATWG
// Shift_JIS decoder and of encodeText: see decodeText and encodeText in text_encoding.h.
class Cp932Table {
  public:
    // The tables, built on first use (about ten thousand iconv calls, a few milliseconds).
    // Thread-safe. Throws Failure when glibc has no CP932 converter.
    static const Cp932Table& Get();

    // A decoded character: up to three UTF-8 bytes in the low bytes (first byte lowest) and
    // their number in the top byte. kUnmapped for a pair that has no character.
    static constexpr quint32 kUnmapped = 0;
    // single() of a lead byte: the character needs the next byte.
    static constexpr quint32 kLead = 0xFF000000u;

    quint32 single(uchar byte) const { return single_[byte]; }
    quint32 pair(uchar lead, uchar trail) const { return pairs_[(lead << 8) | trail]; }

    // The CP932 code of a BMP code point: below 0x100 one byte, else lead << 8 | trail;
    // kUnmappable when CP932 cannot hold it (the look-alikes glibc would substitute included).
    static constexpr quint16 kUnmappable = 0xFFFF;
    quint16 code(char16_t point) const { return codes_[point]; }

    static constexpr int length(quint32 entry) { return static_cast<int>(entry >> 24); }

  private:
    Cp932Table();

    quint32 single_[256];
    std::unique_ptr<quint32[]> pairs_; // 64 K entries, indexed by lead << 8 | trail
    std::unique_ptr<quint16[]> codes_; // 64 K entries, indexed by code point
};

} // namespace quirna
