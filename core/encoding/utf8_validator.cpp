// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/utf8_validator.h"

#include "core/encoding/ascii_word.h"

namespace quirna {
namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed sequence at p (lead byte >= 0x80), or 0 when it is ill-formed.
int sequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    const ptrdiff_t left = end - p;
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2]))
            return 0;
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F))
            return 0; // overlong, or a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3]))
            return 0;
        if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F))
            return 0; // overlong, or above U+10FFFF
        return 4;
    }
    return 0;
}

// The range the byte after the lead byte takes in a well-formed sequence (Unicode's table of
// well-formed byte sequences), and the sequence's length; length 0 for no lead byte.
struct SecondByte {
    unsigned char low = 0x80, high = 0xBF;
    int length = 0;
};

SecondByte secondByte(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return {0x80, 0xBF, 2};
    if (lead == 0xE0)
        return {0xA0, 0xBF, 3};
    if (lead == 0xED)
        return {0x80, 0x9F, 3};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {0x80, 0xBF, 3};
    if (lead == 0xF0)
        return {0x90, 0xBF, 4};
    if (lead == 0xF4)
        return {0x80, 0x8F, 4};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {0x80, 0xBF, 4};
    return {};
}

} // namespace

bool isCutUtf8Sequence(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const SecondByte second = secondByte(p[0]);
    if (bytes.size() >= second.length)
        return false;
    if (bytes.size() >= 2 && (p[1] < second.low || p[1] > second.high))
        return false;
    return bytes.size() < 3 || isContinuation(p[2]);
}

Utf8Scan scanUtf8(QByteArrayView bytes) {
    Utf8Scan scan;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    while (p < end) {
        if (end - p >= 8 && IsAsciiWord(p)) {
            p += 8;
            continue;
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int length = sequenceLength(p, end);
        if (length == 0) {
            scan.valid = false;
            return scan;
        }
        scan.multiByte = true;
        p += length;
    }
    return scan;
}

} // namespace quirna
