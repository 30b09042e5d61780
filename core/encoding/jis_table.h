// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <memory>

namespace quirna {

// The JIS X 0208 and JIS X 0212 character sets as the EUC-JP and ISO-2022-JP codecs use them,
// by pointer (row × 94 + cell, both from 0), built once per process from glibc's iconv:
// JIS X 0208 from the CP932 tables (Cp932Table), since CP932 reads its double-byte codes through
// the same index as EUC-JP (the NEC and IBM rows included), which glibc's "EUC-JP" lacks;
// JIS X 0212 from glibc's "EUC-JP", whose three-byte codes match it.
class JisTable {
  public:
    static constexpr int kPointers = 94 * 94;

    // Thread-safe; throws Failure when glibc lacks a converter.
    static const JisTable& Get();

    // A code point, or 0 for a pointer that has no character.
    char16_t jis0208(int pointer) const { return jis0208_[pointer]; }
    char16_t jis0212(int pointer) const { return jis0212_[pointer]; }
    // The JIS X 0208 character as a Cp932Table entry (its UTF-8 in the low bytes, their number
    // in the top byte), kUnmapped for none: the decoders' fast path.
    quint32 jis0208Utf8(int pointer) const { return jis0208Utf8_[pointer]; }

    // The first JIS X 0208 pointer of a BMP code point, kNone when there is none: what the
    // encoders write.
    static constexpr quint16 kNone = 0xFFFF;
    quint16 pointer(char16_t point) const { return pointers_[point]; }

  private:
    JisTable();

    std::unique_ptr<char16_t[]> jis0208_;
    std::unique_ptr<quint32[]> jis0208Utf8_;
    std::unique_ptr<char16_t[]> jis0212_;
    std::unique_ptr<quint16[]> pointers_; // 64 K entries, indexed by code point
};

} // namespace quirna
