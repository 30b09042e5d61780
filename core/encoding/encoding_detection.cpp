// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/encoding_detection.h"

#include "core/encoding/ascii_word.h"
#include "core/encoding/cp932_table.h"
#include "core/encoding/jis_table.h"
#include "core/encoding/utf8_decoding.h"
#include "core/encoding/utf8_validator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quirna {
namespace {

bool inRange(uchar byte, uchar low, uchar high) {
    return byte >= low && byte <= high;
}

// Characters that UTF-16 text holds besides ASCII: Latin, Greek, Cyrillic, punctuation and
// symbols, CJK, kana, Hangul, the private use area and the full-width forms. A unit outside
// them (a control character, a NUL) means the bytes are no UTF-16 text.
bool isTextUnit(char16_t unit) {
    if (unit < 0x80)
        return unit >= 0x20 || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == 0x0C;
    return unit >= 0xA0 && unit != 0xFFFE && unit != 0xFFFF;
}

// How many units of ASCII the bytes hold read as UTF-16 in that byte order, or -1 when they
// are no UTF-16 text. A lead surrogate at their end is a pair that they cut short, as the look
// ahead's end or the end of a file being written may.
qsizetype asciiUnits(QByteArrayView bytes, bool bigEndian) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype units = bytes.size() / 2;
    qsizetype ascii = 0;
    bool afterLead = false;
    for (qsizetype i = 0; i < units; ++i) {
        const uchar first = p[2 * i];
        const uchar second = p[2 * i + 1];
        const auto unit =
            static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
        const bool isLead = unit >= 0xD800 && unit <= 0xDBFF;
        const bool isTrail = unit >= 0xDC00 && unit <= 0xDFFF;
        if (isTrail != afterLead)
            return -1;
        afterLead = isLead;
        if (isLead || isTrail)
            continue;
        if (!isTextUnit(unit))
            return -1;
        if (unit < 0x80)
            ++ascii;
    }
    return ascii;
}

// The standard's jis0208 index has nothing in some rows; a pair there is an error.
bool hasJis0208(uchar lead, uchar trail) {
    return JisTable::Get().jis0208((lead - 0xA1) * 94 + trail - 0xA1) != 0;
}

// One reading of the bytes, resumable: how many invalid sequences, and how plausible the
// characters are for Japanese text (kana and common kanji up, rare rows and odd half-width
// katakana down).
struct Reading {
    qsizetype at = 0;
    qsizetype errors = 0;
    qsizetype score = 0;
};

int eucWeight(uchar lead) {
    if (lead == 0xA4 || lead == 0xA5)
        return 3; // hiragana, katakana
    if (lead == 0xA1 || inRange(lead, 0xB0, 0xCF))
        return 2; // punctuation, level-1 kanji
    if (lead == 0xA3)
        return 1;
    if (lead == 0xA2 || inRange(lead, 0xD0, 0xF4))
        return 0;
    if (inRange(lead, 0xF5, 0xFE))
        return -2;
    return -1; // Greek, Cyrillic, box drawing, NEC's row
}

// The first byte at or after `at` and before `end` that is not ASCII, or `end`: most of a log
// is ASCII, which both readings pass over eight bytes at a time.
qsizetype skipAscii(const uchar* p, qsizetype at, qsizetype end) {
    while (end - at >= 8 && IsAsciiWord(p + at))
        at += 8;
    while (at < end && p[at] < 0x80)
        ++at;
    return at;
}

// EUC-JP up to `end`; a sequence cut short by `end` waits, unless the bytes end there.
void readEucJp(const uchar* p, qsizetype end, qsizetype size, Reading& r) {
    while (r.at < end) {
        const uchar lead = p[r.at];
        if (lead < 0x80) {
            r.at = skipAscii(p, r.at, end);
            continue;
        }
        const int length = lead == 0x8F ? 3 : 2;
        if (r.at + length > size) {
            ++r.errors; // the bytes end inside a character
            r.at = size;
            return;
        }
        const uchar trail = p[r.at + 1];
        bool valid = false;
        if (lead == 0x8E) {
            valid = inRange(trail, 0xA1, 0xDF);
            r.score -= 1;
        } else if (lead == 0x8F) {
            valid = inRange(trail, 0xA1, 0xFE) && inRange(p[r.at + 2], 0xA1, 0xFE) &&
                    JisTable::Get().jis0212((trail - 0xA1) * 94 + p[r.at + 2] - 0xA1) != 0;
            r.score -= 3;
        } else if (inRange(lead, 0xA1, 0xFE) && inRange(trail, 0xA1, 0xFE)) {
            valid = hasJis0208(lead, trail);
            r.score += eucWeight(lead);
        }
        if (valid) {
            r.at += length;
        } else {
            ++r.errors;
            r.at += trail < 0x80 || lead < 0xA1 || lead == 0xFF ? 1 : 2;
        }
    }
}

int cp932Weight(uchar lead, uchar trail) {
    if (lead == 0x81 || inRange(lead, 0x88, 0x98))
        return 2; // punctuation, level-1 kanji
    if (lead == 0x82)
        return trail >= 0x9F ? 3 : 1; // hiragana, or full-width letters
    if (lead == 0x83)
        return trail <= 0x96 ? 3 : 0; // katakana, or Greek
    if (lead == 0x84 || inRange(lead, 0x99, 0x9F) || inRange(lead, 0xE0, 0xEA))
        return 0;
    if (inRange(lead, 0xF0, 0xF9))
        return -3; // user-defined
    return -2;     // NEC's and IBM's extensions
}

bool isHalfWidthKana(uchar byte) {
    return inRange(byte, 0xA6, 0xDD);
}

// Half-width katakana in real text follow their own order: a sound mark after a kana that
// takes it (the surest sign, as EUC-JP read as CP932 seldom puts one there), the long-vowel mark
// and the small kana after a kana. EUC-JP read as CP932 breaks it.
int halfWidthWeight(uchar byte, uchar before) {
    const bool afterKana = isHalfWidthKana(before) || before == 0xDE || before == 0xDF;
    if (byte == 0xDE)
        return before == 0xB3 || inRange(before, 0xB6, 0xC4) || inRange(before, 0xCA, 0xCE) ? 3
                                                                                            : -2;
    if (byte == 0xDF)
        return inRange(before, 0xCA, 0xCE) ? 3 : -2;
    if (byte == 0xB0)
        return afterKana ? 1 : -2;
    if (inRange(byte, 0xA7, 0xAF))
        return afterKana ? 1 : -1;
    if (inRange(byte, 0xA1, 0xA5))
        return -1; // half-width punctuation: seldom written
    return 1;
}

void readCp932(const uchar* p, qsizetype end, qsizetype size, Reading& r) {
    const Cp932Table& table = Cp932Table::Get();
    while (r.at < end) {
        const uchar byte = p[r.at];
        if (byte < 0x80) {
            r.at = skipAscii(p, r.at, end);
            continue;
        }
        if (inRange(byte, 0xA1, 0xDF)) {
            r.score += halfWidthWeight(byte, r.at > 0 ? p[r.at - 1] : 0);
            ++r.at;
            continue;
        }
        if (table.single(byte) != Cp932Table::kLead) {
            ++r.errors; // 0x80, 0xA0, 0xFD to 0xFF
            ++r.at;
            continue;
        }
        if (r.at + 2 > size) {
            ++r.errors;
            r.at = size;
            return;
        }
        const uchar trail = p[r.at + 1];
        if (table.pair(byte, trail) != Cp932Table::kUnmapped) {
            r.score += cp932Weight(byte, trail);
            r.at += 2;
        } else {
            ++r.errors;
            r.at += trail < 0x80 ? 1 : 2;
        }
    }
}

// The verdict once one reading is clearly worse; nothing while it may still turn.
std::optional<TextEncoding> clearVerdict(const Reading& euc, const Reading& cp932) {
    if (euc.errors + 2 <= cp932.errors)
        return TextEncoding::EucJp;
    if (cp932.errors + 2 <= euc.errors)
        return TextEncoding::Cp932;
    if (euc.errors == cp932.errors && std::abs(euc.score - cp932.score) >= 256)
        return euc.score > cp932.score ? TextEncoding::EucJp : TextEncoding::Cp932;
    return std::nullopt;
}

// Where both readings are as plausible, the bytes are kana and kanji of EUC-JP as often as
// half-width katakana of CP932 with no sound mark in them: EUC-JP then.
TextEncoding finalVerdict(const Reading& euc, const Reading& cp932) {
    if (euc.errors != cp932.errors)
        return euc.errors < cp932.errors ? TextEncoding::EucJp : TextEncoding::Cp932;
    return euc.score >= cp932.score ? TextEncoding::EucJp : TextEncoding::Cp932;
}

std::uint64_t word(const uchar* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

bool hasByte(std::uint64_t value, uchar byte) {
    const std::uint64_t x = value ^ (0x0101010101010101ULL * byte);
    return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

} // namespace

bool isShift(uchar byte) {
    return byte == 0x1B || byte == 0x0E || byte == 0x0F;
}

std::optional<TextEncoding> markedEncoding(QByteArrayView start) {
    if (start.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8Bom;
    if (start.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LeBom;
    if (start.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BeBom;
    return std::nullopt;
}

std::optional<TextEncoding> unmarkedUtf16(QByteArrayView start) {
    if (start.size() < 2 || !start.contains('\0'))
        return std::nullopt;
    const QByteArrayView units = start.first(start.size() & ~qsizetype(1));
    const qsizetype little = asciiUnits(units, false);
    const qsizetype big = asciiUnits(units, true);
    // A line end at least (two units), and not one stray NUL among other bytes: text of every
    // kind keeps some ASCII, a line end if nothing else.
    const qsizetype enough = std::max<qsizetype>(2, units.size() / 2 / 32);
    if (little >= enough && little > big)
        return TextEncoding::Utf16Le;
    if (big >= enough && big > little)
        return TextEncoding::Utf16Be;
    return std::nullopt;
}

std::optional<TextEncoding> encodingAtStart(QByteArrayView start) {
    if (const std::optional<TextEncoding> marked = markedEncoding(start)) {
        // A binary file may start with FF FE as well: UTF-16 text holds no NUL character.
        if (!isUtf16(*marked))
            return marked;
        const QByteArrayView window = start.first(std::min(start.size(), kUtf16LookBytes));
        const QByteArrayView units = window.sliced(2).first((window.size() - 2) & ~qsizetype(1));
        const bool bigEndian = *marked == TextEncoding::Utf16BeBom;
        if (asciiUnits(units, bigEndian) >= 0)
            return marked;
        return std::nullopt;
    }
    return unmarkedUtf16(start.first(std::min(start.size(), kUtf16LookBytes)));
}

bool isUtf8Text(QByteArrayView bytes) {
    const qsizetype complete = completeUtf8Prefix(bytes);
    const Utf8Scan scan = scanUtf8(bytes.first(complete));
    return scan.valid && (complete == bytes.size() ||
                          (scan.multiByte && isCutUtf8Sequence(bytes.sliced(complete))));
}

bool startsIso2022Jp(QByteArrayView fromEscape) {
    if (fromEscape.size() < 3 || fromEscape[0] != '\x1B')
        return false;
    const char set = fromEscape[1];
    const char final = fromEscape[2];
    bool japanese = (set == '$' && (final == '@' || final == 'B')) ||
                    (set == '(' && (final == 'J' || final == 'I'));
    // A text may switch to ASCII before its first Japanese: one of their escapes must follow.
    if (set == '(' && final == 'B') {
        japanese = fromEscape.contains("\x1B$B") || fromEscape.contains("\x1B$@") ||
                   fromEscape.contains("\x1B(J") || fromEscape.contains("\x1B(I");
    }
    return japanese && firstAskingByte(fromEscape, 0, false) == fromEscape.size();
}

TextEncoding judgeCp932OrEucJp(QByteArrayView fromHighByte, bool toEnd) {
    constexpr qsizetype kStep = 4096;
    const auto* p = reinterpret_cast<const uchar*>(fromHighByte.data());
    // A window that ends early may cut a character: the readings stop before its last bytes.
    const qsizetype size =
        toEnd ? fromHighByte.size() : std::max<qsizetype>(0, fromHighByte.size() - 3);
    Reading euc;
    Reading cp932;
    for (qsizetype end = std::min(kStep, size);; end = std::min(end + kStep, size)) {
        readEucJp(p, end, fromHighByte.size(), euc);
        readCp932(p, end, fromHighByte.size(), cp932);
        if (const std::optional<TextEncoding> verdict = clearVerdict(euc, cp932))
            return *verdict;
        if (end >= size)
            return finalVerdict(euc, cp932);
    }
}

qsizetype firstAskingByte(QByteArrayView bytes, qsizetype from, bool escapes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype at = from;
    while (size - at >= 8) {
        const std::uint64_t value = word(p + at);
        if ((value & 0x8080808080808080ULL) == 0 &&
            !(escapes && (hasByte(value, 0x1B) || hasByte(value, 0x0E) || hasByte(value, 0x0F)))) {
            at += 8;
            continue;
        }
        break;
    }
    for (; at < size; ++at) {
        if (p[at] >= 0x80 || (escapes && isShift(p[at])))
            return at;
    }
    return size;
}

TextEncoding detectEncoding(QByteArrayView fileBytes) {
    const qsizetype size = fileBytes.size();
    if (const std::optional<TextEncoding> atStart = encodingAtStart(fileBytes))
        return *atStart;
    qsizetype at = firstAskingByte(fileBytes, 0, true);
    if (at < size && isShift(static_cast<uchar>(fileBytes[at]))) {
        if (startsIso2022Jp(fileBytes.sliced(at, std::min(size - at, kJudgeBytes))))
            return TextEncoding::Iso2022Jp;
        at = firstAskingByte(fileBytes, at + 1, false);
    }
    if (at >= size)
        return TextEncoding::Cp932;
    const QByteArrayView rest = fileBytes.sliced(at);
    if (isUtf8Text(rest))
        return TextEncoding::Utf8;
    return judgeCp932OrEucJp(rest.first(std::min(rest.size(), kJudgeBytes)),
                             rest.size() <= kJudgeBytes);
}

} // namespace quirna
