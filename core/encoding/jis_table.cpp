// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/jis_table.h"

#include "core/encoding/cp932_table.h"
#include "core/encoding/iconv_converter.h"

#include <algorithm>

namespace quirna {
namespace {

static_assert(sizeof(wchar_t) == 4, "glibc's WCHAR_T is UCS-4");

// The CP932 bytes of a JIS X 0208 pointer: CP932 packs two rows of 94 into one lead byte.
void cp932Bytes(int pointer, uchar* lead, uchar* trail) {
    const int row = pointer / 188;
    const int cell = pointer % 188;
    *lead = static_cast<uchar>(row + (row < 0x1F ? 0x81 : 0xC1));
    *trail = static_cast<uchar>(cell + (cell < 0x3F ? 0x40 : 0x41));
}

// The code point of a Cp932Table entry (UTF-8 in its low bytes).
char16_t pointOf(quint32 entry) {
    const int length = Cp932Table::length(entry);
    const auto byte = [entry](int i) { return static_cast<char16_t>((entry >> (8 * i)) & 0xFF); };
    if (length == 1)
        return byte(0);
    if (length == 2)
        return static_cast<char16_t>(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F));
    return static_cast<char16_t>(((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) |
                                 (byte(2) & 0x3F));
}

// The code point of the EUC-JP bytes 8F lead trail, or 0 when glibc maps them to nothing.
char16_t jis0212Point(IconvConverter& converter, int pointer) {
    const char bytes[3] = {'\x8F', static_cast<char>(0xA1 + pointer / 94),
                           static_cast<char>(0xA1 + pointer % 94)};
    char32_t points[2];
    converter.reset();
    const char* in = bytes;
    size_t inLeft = sizeof bytes;
    char* out = reinterpret_cast<char*>(points);
    size_t outLeft = sizeof points;
    if (converter.convert(in, inLeft, out, outLeft) != 0 || inLeft != 0 ||
        outLeft != sizeof points - sizeof(char32_t) || points[0] >= 0x10000)
        return 0;
    return static_cast<char16_t>(points[0]);
}

} // namespace

JisTable::JisTable()
    : jis0208_(new char16_t[kPointers]()), jis0208Utf8_(new quint32[kPointers]()),
      jis0212_(new char16_t[kPointers]()), pointers_(new quint16[0x10000]) {
    const Cp932Table& cp932 = Cp932Table::Get();
    std::fill_n(pointers_.get(), 0x10000, kNone);
    for (int pointer = 0; pointer < kPointers; ++pointer) {
        uchar lead = 0;
        uchar trail = 0;
        cp932Bytes(pointer, &lead, &trail);
        const quint32 entry = cp932.pair(lead, trail);
        if (entry == Cp932Table::kUnmapped)
            continue;
        const char16_t point = pointOf(entry);
        if (point == 0xFFFD)
            continue;
        jis0208_[pointer] = point;
        jis0208Utf8_[pointer] = entry;
        if (pointers_[point] == kNone) // the first pointer wins, as in the encoders
            pointers_[point] = static_cast<quint16>(pointer);
    }
    IconvConverter eucJp("WCHAR_T", "EUC-JP");
    for (int pointer = 0; pointer < kPointers; ++pointer)
        jis0212_[pointer] = jis0212Point(eucJp, pointer);
}

const JisTable& JisTable::Get() {
    static const JisTable table;
    return table;
}

} // namespace quirna
