// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/cp932_table.h"

#include "core/encoding/cp932_rules.h"
#include "core/encoding/iconv_converter.h"
#include "core/platform/failure.h"

#include <cerrno>

namespace quirna {
namespace {

// One-character conversions through a converter opened once for the whole build.
class OneShot {
  public:
    OneShot(const char* to, const char* from) : converter_(to, from) {}

    // Converts all of the input; the number of output bytes, or -1 when iconv refuses it.
    int convert(const void* input, size_t inputSize, void* output, size_t outputSize) {
        converter_.reset();
        const char* in = static_cast<const char*>(input);
        char* out = static_cast<char*>(output);
        size_t inLeft = inputSize;
        size_t outLeft = outputSize;
        if (converter_.convert(in, inLeft, out, outLeft) != 0 || inLeft != 0)
            return -1;
        return static_cast<int>(outputSize - outLeft);
    }

  private:
    IconvConverter converter_;
};

static_assert(sizeof(wchar_t) == 4, "glibc's WCHAR_T is UCS-4");

bool isLeadByte(uchar byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The table entry of one code point; every CP932 character lies in the BMP, anything else
// would stand for U+FFFD as in decodeText.
quint32 utf8Entry(char32_t point) {
    if (point >= 0x10000)
        point = 0xFFFD;
    if (point < 0x80)
        return (1u << 24) | point;
    if (point < 0x800)
        return (2u << 24) | (0xC0 | (point >> 6)) | ((0x80 | (point & 0x3F)) << 8);
    return (3u << 24) | (0xE0 | (point >> 12)) | ((0x80 | ((point >> 6) & 0x3F)) << 8) |
           ((0x80 | (point & 0x3F)) << 16);
}

// The code point of CP932 bytes, or -1 when glibc maps them to nothing (or to several).
long decodeOne(OneShot& decoder, const uchar* bytes, size_t size) {
    char32_t points[2];
    const int written = decoder.convert(bytes, size, points, sizeof points);
    return written == sizeof(char32_t) ? static_cast<long>(points[0]) : -1;
}

} // namespace

Cp932Table::Cp932Table() : pairs_(new quint32[0x10000]()), codes_(new quint16[0x10000]) {
    OneShot decoder("WCHAR_T", "CP932");
    for (int byte = 0; byte < 256; ++byte) {
        const uchar b = static_cast<uchar>(byte);
        const long point = decodeOne(decoder, &b, 1);
        if (isLeadByte(b))
            single_[byte] = kLead;
        else if (point >= 0)
            single_[byte] = utf8Entry(static_cast<char32_t>(point));
        else // Windows-31J reads 0x80 as U+0080, which glibc does not map
            single_[byte] = utf8Entry(byte == 0x80 ? 0x80 : 0xFFFD);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLeadByte(static_cast<uchar>(lead)))
            continue;
        for (int trail = 0; trail < 256; ++trail) {
            const uchar bytes[2] = {static_cast<uchar>(lead), static_cast<uchar>(trail)};
            const long point = decodeOne(decoder, bytes, 2);
            if (point >= 0)
                pairs_[(lead << 8) | trail] = utf8Entry(static_cast<char32_t>(point));
        }
    }
    // The decoders and the field rules take every ASCII byte as itself.
    for (int byte = 0; byte < 0x80; ++byte) {
        if (single_[byte] != utf8Entry(static_cast<char32_t>(byte)))
            throw Failure(Failure::kDeviceIo,
                          QStringLiteral("文字コード変換 (CP932) が ASCII を保ちません"));
    }
    OneShot encoder("CP932", "WCHAR_T");
    for (char32_t point = 0; point < 0x10000; ++point) {
        quint16& code = codes_[point];
        code = kUnmappable;
        if (comesBackAsAnother(point) || (point >= 0xD800 && point < 0xE000))
            continue;
        uchar bytes[4];
        const int written = encoder.convert(&point, sizeof point, bytes, sizeof bytes);
        if (written == 1)
            code = bytes[0];
        else if (written == 2)
            code = static_cast<quint16>((bytes[0] << 8) | bytes[1]);
        else if (point == 0x80) // Windows-31J keeps U+0080 as the byte 0x80
            code = 0x80;
    }
}

const Cp932Table& Cp932Table::Get() {
    static const Cp932Table table;
    return table;
}

} // namespace quirna
