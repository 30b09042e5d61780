#include "fuzz/fuzz_checks.h"

#include "core/encoding/text_encoding.h"
#include "fuzz/problem_text.h"
#include "fuzz/utf16_units.h"

#include <array>

namespace quirna::fuzz {
namespace {

// The ASCII range that holds every delimiter of the field reader (NUL to "?"). No byte of it is
// ever part of a CP932 or UTF-8 multi-byte character.
constexpr unsigned kLowAsciiEnd = 0x40;
constexpr char16_t kReplacement = 0xFFFD;
constexpr char kUnmappableMark = '?';

using LowAsciiCounts = std::array<qsizetype, kLowAsciiEnd>;

LowAsciiCounts countLowAscii(QStringView text) {
    LowAsciiCounts counts{};
    for (const QChar unit : text) {
        const unsigned value = unit.unicode();
        if (value < kLowAsciiEnd)
            ++counts[value];
    }
    return counts;
}

LowAsciiCounts countLowAscii(QByteArrayView bytes) {
    LowAsciiCounts counts{};
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < kLowAsciiEnd)
            ++counts[value];
    }
    return counts;
}

std::string name(TextEncoding encoding) {
    return encoding == TextEncoding::Cp932 ? "CP932 " : "UTF-8 ";
}

std::string lowAsciiDifference(const LowAsciiCounts& from, const LowAsciiCounts& to) {
    for (unsigned value = 0; value < kLowAsciiEnd; ++value) {
        if (from[value] != to[value])
            return "byte " + std::to_string(value) + " occurs " + std::to_string(from[value]) +
                   " times before and " + std::to_string(to[value]) + " after";
    }
    return {};
}

void checkDecoding(QByteArrayView bytes, TextEncoding encoding, Problems& problems) {
    const std::string prefix = name(encoding) + "decode of " + Describe(bytes) + ": ";
    const QString text = decodeText(bytes, encoding);
    const std::string lost = lowAsciiDifference(countLowAscii(bytes), countLowAscii(text));
    if (!lost.empty())
        problems.push_back(prefix + lost);
    if (text.contains(QChar(kReplacement)))
        return;
    const EncodedText encoded = encodeText(text, encoding);
    if (encoded.unmappable != 0)
        problems.push_back(prefix + "decoded text " + Describe(text) + " is not encodable");
    const QString again = decodeText(encoded.bytes, encoding);
    if (again != text)
        problems.push_back(prefix + "valid text " + Describe(text) + " comes back as " +
                           Describe(again));
    if (encoding == TextEncoding::Utf8 && encoded.bytes != bytes)
        problems.push_back(prefix + "valid UTF-8 is written back as " + Describe(encoded.bytes));
}

void checkEncoding(QStringView text, TextEncoding encoding, Problems& problems) {
    const std::string prefix = name(encoding) + "encode of " + Describe(text) + ": ";
    const EncodedText encoded = encodeText(text, encoding);
    if (countUnmappable(text, encoding) != encoded.unmappable)
        problems.push_back(prefix + "countUnmappable differs from encodeText");
    LowAsciiCounts expected = countLowAscii(text);
    expected[static_cast<unsigned char>(kUnmappableMark)] += encoded.unmappable;
    const std::string changed = lowAsciiDifference(expected, countLowAscii(encoded.bytes));
    if (!changed.empty())
        problems.push_back(prefix + changed + " (unmappable marks counted)");
    if (encoded.unmappable != 0)
        return;
    const QString back = decodeText(encoded.bytes, encoding);
    if (back != text)
        problems.push_back(prefix + "encodable text comes back as " + Describe(back));
}

} // namespace

Problems CheckCodecs(QByteArrayView bytes) {
    Problems problems;
    const QString units = Utf16Units(bytes);
    for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
        checkDecoding(bytes, encoding, problems);
        checkEncoding(units, encoding, problems);
        checkEncoding(decodeText(bytes, TextEncoding::Cp932), encoding, problems);
    }
    for (std::string& problem : CheckUtf8Path(bytes))
        problems.push_back(std::move(problem));
    return problems;
}

} // namespace quirna::fuzz
