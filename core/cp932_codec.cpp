#include "core/cp932_codec.h"

#include "core/failure.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace quirna {
namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

constexpr char16_t kReplacement = 0xFFFD;

// One converter per direction and thread, opened on first use: iconv_open loads the gconv
// module, which is far too slow to do for every field or line.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw Failure(Failure::kDeviceIo,
                          QStringLiteral("文字コード変換 (CP932) を利用できません (%1 → %2)")
                              .arg(QLatin1StringView(from), QLatin1StringView(to)));
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as far as it can; returns 0 when all input is done, else errno (EILSEQ, EINVAL
    // or E2BIG) with the pointers left at the place where iconv stopped.
    int convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft) {
        char* inPtr = const_cast<char*>(in);
        const size_t result = iconv(cd_, &inPtr, &inLeft, &out, &outLeft);
        in = inPtr;
        return result == static_cast<size_t>(-1) ? errno : 0;
    }
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  private:
    iconv_t cd_;
};

Converter& decoder() {
    thread_local Converter converter(kUtf16, "CP932");
    return converter;
}

Converter& encoder() {
    thread_local Converter converter("CP932", kUtf16);
    return converter;
}

bool isLeadByte(uchar byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// How many bytes the WHATWG decoder turns into one error at the start of [at, end), and the
// code point it gives there (0x80 is not an error in Windows-31J: it stands for U+0080).
qsizetype recoverDecodeError(const uchar* at, const uchar* end, char16_t* codeUnit) {
    *codeUnit = kReplacement;
    if (*at == 0x80) {
        *codeUnit = 0x80;
        return 1;
    }
    if (isLeadByte(*at) && at + 1 < end && at[1] >= 0x80)
        return 2;
    return 1; // a lone bad byte, a lead at the end, or a lead whose ASCII trail is read again
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

QString decodeCp932(QByteArrayView bytes) {
    // Every CP932 character is one or two bytes and one UTF-16 unit: the output never outgrows
    // the input's length in units.
    QString text(bytes.size(), Qt::Uninitialized);
    Converter& converter = decoder();
    converter.reset();
    const char* in = bytes.data();
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* out = reinterpret_cast<char*>(text.data());
    size_t outLeft = static_cast<size_t>(bytes.size()) * sizeof(char16_t);
    while (inLeft > 0) {
        if (converter.convert(in, inLeft, out, outLeft) == 0)
            break;
        const auto* at = reinterpret_cast<const uchar*>(in);
        char16_t unit = kReplacement;
        const qsizetype skipped = recoverDecodeError(at, at + inLeft, &unit);
        std::memcpy(out, &unit, sizeof unit);
        out += sizeof unit;
        outLeft -= sizeof unit;
        in += skipped;
        inLeft -= static_cast<size_t>(skipped);
        converter.reset();
    }
    text.truncate(static_cast<qsizetype>((out - reinterpret_cast<char*>(text.data())) /
                                         static_cast<qsizetype>(sizeof(char16_t))));
    return text;
}

namespace {

// Where the encoded bytes go: the whole result, or a scratch buffer that is rewound whenever it
// fills (for counting only).
class ByteSink {
  public:
    ByteSink(QByteArray* out, qsizetype units) : out_(out) {
        if (out_) {
            start_ = out_->size();
            // Two bytes per unit at most; CR LF and a little more fit without a reallocation.
            out_->resize(start_ + units * 2 + 8);
            begin_ = out_->data() + start_;
            size_ = static_cast<size_t>(units * 2 + 8);
        } else {
            begin_ = scratch_.data();
            size_ = scratch_.size();
        }
        cursor_ = begin_;
        left_ = size_;
    }
    char*& cursor() { return cursor_; }
    size_t& left() { return left_; }
    void put(char byte) {
        if (left_ == 0)
            makeRoom();
        *cursor_++ = byte;
        --left_;
    }
    // The result buffer is sized for the worst case and never fills; the scratch buffer is
    // rewound, its bytes only counted.
    void makeRoom() {
        if (out_) {
            const qsizetype used = cursor_ - begin_;
            out_->resize(out_->size() + static_cast<qsizetype>(size_));
            begin_ = out_->data() + start_;
            cursor_ = begin_ + used;
            left_ += size_;
            size_ *= 2;
            return;
        }
        cursor_ = begin_;
        left_ = size_;
    }
    void finish() {
        if (out_)
            out_->truncate(start_ + (cursor_ - begin_));
    }

  private:
    QByteArray* out_;
    qsizetype start_ = 0;
    std::array<char, 16384> scratch_{};
    char* begin_ = nullptr;
    size_t size_ = 0;
    char* cursor_ = nullptr;
    size_t left_ = 0;
};

// The UTF-16 units that iconv refused at `at`: how many to step over, and the byte to write.
qsizetype recoverEncodeError(const char16_t* at, const char16_t* end, char* byte) {
    if (*at == 0x80) { // Windows-31J keeps U+0080 as the byte 0x80; glibc has no mapping
        *byte = '\x80';
        return 1;
    }
    *byte = '?';
    if (isHighSurrogate(*at) && at + 1 < end && isLowSurrogate(at[1]))
        return 2;
    return 1;
}

} // namespace

void encodeCp932(QStringView text, QByteArray* out, qsizetype* unmappable) {
    ByteSink sink(out, text.size());
    Converter& converter = encoder();
    converter.reset();
    const char* in = reinterpret_cast<const char*>(text.utf16());
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    while (inLeft > 0) {
        const int error = converter.convert(in, inLeft, sink.cursor(), sink.left());
        if (error == 0)
            break;
        if (error == E2BIG) {
            sink.makeRoom();
            continue;
        }
        const auto* at = reinterpret_cast<const char16_t*>(in);
        char byte = '?';
        const qsizetype skipped = recoverEncodeError(at, at + inLeft / sizeof(char16_t), &byte);
        sink.put(byte);
        if (byte == '?')
            ++*unmappable;
        in += skipped * static_cast<qsizetype>(sizeof(char16_t));
        inLeft -= static_cast<size_t>(skipped) * sizeof(char16_t);
        converter.reset();
    }
    sink.finish();
}

} // namespace quirna
