// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/cp932_codec.h"

#include "core/encoding/cp932_rules.h"
#include "core/encoding/iconv_converter.h"
#include "core/platform/failure.h"

#include <array>
#include <cerrno>

namespace quirna {
namespace {

// glibc converts CP932 to and from its internal UCS-4 form ("WCHAR_T") in one step. Through
// UTF-16 it would take two steps, and on every error glibc converts the first step's block over
// again: ten million unmappable characters then take minutes instead of a fraction of a second.
// So the text is widened to and narrowed from UCS-4 here, a block at a time.
static_assert(sizeof(wchar_t) == 4, "glibc's WCHAR_T is UCS-4");
constexpr const char* kUcs4 = "WCHAR_T";
constexpr qsizetype kBlock = 16384;
constexpr char16_t kReplacement = 0xFFFD;

using Ucs4Block = std::array<char32_t, kBlock>;

// One converter per direction and thread, opened on first use.
using Converter = IconvConverter;

Converter& decoder() {
    thread_local Converter converter(kUcs4, "CP932");
    return converter;
}

Converter& encoder() {
    thread_local Converter converter("CP932", kUcs4);
    return converter;
}

bool isLeadByte(uchar byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// How many bytes the WHATWG decoder turns into one error at the start of [at, end), and the
// code unit it gives there (0x80 is no error in Windows-31J: it stands for U+0080).
qsizetype recoverDecodeError(const uchar* at, const uchar* end, char16_t* unit) {
    *unit = kReplacement;
    if (*at == 0x80) {
        *unit = 0x80;
        return 1;
    }
    if (isLeadByte(*at) && at + 1 < end && at[1] >= 0x80)
        return 2;
    return 1; // a lone bad byte, a lead at the end, or a lead whose ASCII trail is read again
}

// Every CP932 character lies in the Basic Multilingual Plane.
char16_t* narrow(const char32_t* from, const char32_t* end, char16_t* to) {
    for (; from < end; ++from)
        *to++ = *from < 0x10000 ? static_cast<char16_t>(*from) : kReplacement;
    return to;
}

} // namespace

QString decodeCp932(QByteArrayView bytes) {
    // One or two bytes make one UTF-16 unit: the text never outgrows the byte count.
    QString text(bytes.size(), Qt::Uninitialized);
    auto* to = reinterpret_cast<char16_t*>(text.data());
    Ucs4Block block;
    Converter& converter = decoder();
    converter.reset();
    const char* in = bytes.data();
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(block.data());
        size_t outLeft = sizeof block;
        const int error = converter.convert(in, inLeft, out, outLeft);
        to = narrow(block.data(), reinterpret_cast<const char32_t*>(out), to);
        if (error == 0 || error == E2BIG)
            continue;
        const auto* at = reinterpret_cast<const uchar*>(in);
        const qsizetype skipped = recoverDecodeError(at, at + inLeft, to++);
        in += skipped;
        inLeft -= static_cast<size_t>(skipped);
    }
    text.truncate(to - reinterpret_cast<char16_t*>(text.data()));
    return text;
}

namespace {

// Where the encoded bytes go: appended to a result sized for the worst case (two bytes a unit),
// or into a scratch buffer that is rewound whenever it fills, when only counting.
class ByteSink {
  public:
    ByteSink(QByteArray* out, qsizetype units) : out_(out) {
        if (out_) {
            start_ = out_->size();
            // The spare bytes let the caller append CR LF without a reallocation.
            out_->resize(start_ + units * 2 + 8);
            cursor_ = out_->data() + start_;
            left_ = static_cast<size_t>(units * 2 + 8);
        } else {
            rewind();
        }
    }
    char*& cursor() { return cursor_; }
    size_t& left() { return left_; }
    void put(char byte) {
        if (left_ == 0)
            rewind();
        *cursor_++ = byte;
        --left_;
    }
    // Only the scratch buffer ever fills: the result has room for the worst case.
    void rewind() {
        Q_ASSERT(!out_ || cursor_ == nullptr);
        cursor_ = scratch_.data();
        left_ = scratch_.size();
    }
    void finish() {
        if (out_)
            out_->truncate(cursor_ - out_->constData());
    }

  private:
    QByteArray* out_;
    qsizetype start_ = 0;
    std::array<char, kBlock> scratch_;
    char* cursor_ = nullptr;
    size_t left_ = 0;
};

// A code point that iconv refuses, so the usual "?" path takes the look-alikes.
constexpr char32_t kRefused = 0xFFFF;

// Widens UTF-16 to UCS-4 until the block is full; a surrogate pair becomes one code point, a
// lone surrogate stays as it is (iconv refuses it like any unmappable character). Returns the
// number of code points written.
qsizetype widen(const char16_t*& from, const char16_t* end, Ucs4Block& block) {
    qsizetype count = 0;
    while (from < end && count < kBlock) {
        char32_t point = *from++;
        if (isHighSurrogate(static_cast<char16_t>(point)) && from < end && isLowSurrogate(*from))
            point = 0x10000 + ((point - 0xD800) << 10) + (*from++ - 0xDC00);
        block[static_cast<size_t>(count++)] = comesBackAsAnother(point) ? kRefused : point;
    }
    return count;
}

void encodeBlock(Converter& converter, const Ucs4Block& block, qsizetype count, ByteSink& sink,
                 qsizetype* unmappable) {
    const char* in = reinterpret_cast<const char*>(block.data());
    size_t inLeft = static_cast<size_t>(count) * sizeof(char32_t);
    while (inLeft > 0) {
        const int error = converter.convert(in, inLeft, sink.cursor(), sink.left());
        if (error == 0)
            break;
        if (error == E2BIG) {
            sink.rewind();
            continue;
        }
        // Windows-31J keeps U+0080 as the byte 0x80, which glibc does not map.
        const bool isC1Padding = *reinterpret_cast<const char32_t*>(in) == 0x80;
        sink.put(isC1Padding ? '\x80' : '?');
        if (!isC1Padding)
            ++*unmappable;
        in += sizeof(char32_t);
        inLeft -= sizeof(char32_t);
    }
}

} // namespace

void encodeCp932(QStringView text, QByteArray* out, qsizetype* unmappable) {
    ByteSink sink(out, text.size());
    Converter& converter = encoder();
    converter.reset();
    Ucs4Block block;
    const char16_t* from = text.utf16();
    const char16_t* end = from + text.size();
    while (from < end) {
        const qsizetype count = widen(from, end, block);
        encodeBlock(converter, block, count, sink, unmappable);
    }
    sink.finish();
}

} // namespace quirna
