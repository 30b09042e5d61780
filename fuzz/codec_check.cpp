// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/fuzz_checks.h"

#include "core/encoding/text_encoding.h"
#include "fuzz/problem_text.h"
#include "fuzz/utf16_units.h"

#include <algorithm>
#include <array>

namespace quirna::fuzz {
namespace {

// The ASCII range that holds every delimiter of the field reader (NUL to "?"). No byte of it is
// ever part of a CP932 or UTF-8 multi-byte character.
constexpr unsigned kLowAsciiEnd = 0x40;
// A decoded text containing U+FFFD is treated as having met invalid input, so its re-encoding
// checks are skipped.
constexpr char16_t kReplacement = 0xFFFD;
// The byte encodeText puts in place of each character it cannot hold; checkEncoding adds one
// expected occurrence of it per unmappable character.
constexpr char kUnmappableMark = '?';

using LowAsciiCounts = std::array<qsizetype, kLowAsciiEnd>;

// Counts each UTF-16 unit below 0x40 by its value; non-ASCII units, surrogates included, are never
// counted.
LowAsciiCounts countLowAscii(QStringView text) {
    LowAsciiCounts counts{};
    for (const QChar unit : text) {
        const unsigned value = unit.unicode();
        if (value < kLowAsciiEnd)
            ++counts[value];
    }
    return counts;
}

// The cast to unsigned char makes bytes 0x80 and above compare as 128 to 255, so they are never
// counted.
LowAsciiCounts countLowAscii(QByteArrayView bytes) {
    LowAsciiCounts counts{};
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < kLowAsciiEnd)
            ++counts[value];
    }
    return counts;
}

// The trailing space lets callers append "decode of ..." or "encode of ..." directly.
std::string name(TextEncoding encoding) {
    return encodingName(encoding).toStdString() + ' ';
}

// Reports only the first value whose counts differ, lowest first; two commas before and one after
// gives "byte 44 occurs 2 times before and 1 after". An empty result means all 64 counts agree.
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
    // Every byte below 0x40 must decode to the same character, and no such character may appear
    // out of multi-byte sequences.
    const std::string lost = lowAsciiDifference(countLowAscii(bytes), countLowAscii(text));
    if (!lost.empty())
        problems.push_back(prefix + lost);
    // JIS X 0212 (0x8F and two bytes) is read in EUC-JP and never written, as the standard does.
    if (text.contains(QChar(kReplacement)) ||
        (encoding == TextEncoding::EucJp && bytes.contains('\x8F')))
        return;
    // Only text decoded without error reaches this point, so it must encode with no unmappable
    // characters.
    const EncodedText encoded = encodeText(text, encoding);
    if (encoded.unmappable != 0)
        problems.push_back(prefix + "decoded text " + Describe(text) + " is not encodable");
    // Decoding the re-encoded bytes must give back the same text.
    const QString again = decodeText(encoded.bytes, encoding);
    if (again != text)
        problems.push_back(prefix + "valid text " + Describe(text) + " comes back as " +
                           Describe(again));
    // For CP932 and EUC-JP only the text has to match; for UTF-8 the bytes themselves must come
    // back unchanged.
    if (encoding == TextEncoding::Utf8 && encoded.bytes != bytes)
        problems.push_back(prefix + "valid UTF-8 is written back as " + Describe(encoded.bytes));
}

void checkEncoding(QStringView text, TextEncoding encoding, Problems& problems) {
    const std::string prefix = name(encoding) + "encode of " + Describe(text) + ": ";
    const EncodedText encoded = encodeText(text, encoding);
    // The counting function and the encoder must agree on how many characters are unmappable.
    if (countUnmappable(text, encoding) != encoded.unmappable)
        problems.push_back(prefix + "countUnmappable differs from encodeText");
    LowAsciiCounts expected = countLowAscii(text);
    // Each unmappable character becomes one mark, so a text with one "?" and two unmappable
    // characters must give three "?" bytes.
    expected[static_cast<unsigned char>(kUnmappableMark)] += encoded.unmappable;
    const std::string changed = lowAsciiDifference(expected, countLowAscii(encoded.bytes));
    if (!changed.empty())
        problems.push_back(prefix + changed + " (unmappable marks counted)");
    // Once marks have replaced characters the text cannot come back, so the round trip is tested
    // only for fully encodable text.
    if (encoded.unmappable != 0)
        return;
    const QString back = decodeText(encoded.bytes, encoding);
    if (back != text)
        problems.push_back(prefix + "encodable text comes back as " + Describe(back));
}

// ISO-2022-JP and UTF-16 use bytes below 0x40 inside characters: a text they decode without an
// error is written without "?" and reads back the same (ISO-2022-JP writes half-width katakana
// as full-width ones, as the standard does), and detection never fails.
void checkRoundTrip(QByteArrayView bytes, TextEncoding encoding, Problems& problems) {
    const std::string prefix = name(encoding) + "decode of " + Describe(bytes) + ": ";
    const QString text = decodeText(bytes, encoding);
    if (text.contains(QChar(kReplacement)))
        return;
    // Half-width katakana (U+FF61 to U+FF9F) come back as full-width ones, so when any is present
    // only encodability is checked.
    const bool halfWidth = std::any_of(text.begin(), text.end(), [](QChar unit) {
        return unit.unicode() >= 0xFF61 && unit.unicode() <= 0xFF9F;
    });
    const EncodedText encoded = encodeText(text, encoding);
    if (encoded.unmappable != 0)
        problems.push_back(prefix + "decoded text " + Describe(text) + " is not encodable");
    else if (!halfWidth && decodeText(encoded.bytes, encoding) != text)
        problems.push_back(prefix + "valid text " + Describe(text) + " comes back changed");
}

} // namespace

// Each encoding in the first group is tested three ways: decoding the raw bytes, encoding the
// bytes taken as UTF-16 units, and encoding again the CP932 decoding of the bytes.
Problems CheckCodecs(QByteArrayView bytes) {
    Problems problems;
    const QString units = Utf16Units(bytes);
    for (const TextEncoding encoding :
         {TextEncoding::Cp932, TextEncoding::Utf8, TextEncoding::EucJp}) {
        checkDecoding(bytes, encoding, problems);
        checkEncoding(units, encoding, problems);
        checkEncoding(decodeText(bytes, TextEncoding::Cp932), encoding, problems);
    }
    for (const TextEncoding encoding :
         {TextEncoding::Iso2022Jp, TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
        checkRoundTrip(bytes, encoding, problems);
        // The second round trip starts from bytes the encoder produced itself, so valid input of
        // that encoding is tested even when the raw bytes are not valid.
        checkRoundTrip(encodeText(units, encoding).bytes, encoding, problems);
    }
    const TextEncoding detected = detectEncoding(bytes);
    // Detection must always name one of the known encodings, whatever the bytes are.
    if (std::find(std::begin(kAllEncodings), std::end(kAllEncodings), detected) ==
        std::end(kAllEncodings))
        problems.push_back("detection of " + Describe(bytes) + " gives no encoding");
    // The UTF-8 path checks run on the same input, and their problems are added to this list.
    for (std::string& problem : CheckUtf8Path(bytes))
        problems.push_back(std::move(problem));
    return problems;
}

} // namespace quirna::fuzz
