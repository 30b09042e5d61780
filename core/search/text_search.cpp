// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/text_search.h"

#include "core/files/field_scanner.h"
#include "core/platform/failure.h"

#include <QList>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace quirna {

namespace {

// A regular expression that backtracks without end (nested repeats on a long line) stops here,
// after a few tenths of a second at most, with a message rather than a hang.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr size_t kJitStackBytes = 1024 * 1024;

// The bytes the needle's two probes are compared with are picked among its rarest in a sample
// of the text: the fewer places both probes agree, the fewer candidates are checked whole.
constexpr qsizetype kSampleBytes = 64 * 1024;

bool isAsciiLetter(unsigned char byte) {
    return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
}

// Whether folding the case of `pattern` is what folding its ASCII letters byte by byte does:
// every character beyond ASCII is one that has no case (kana, kanji, digits, punctuation), so
// nothing folds to it, and no ASCII letter is one that a character beyond ASCII folds to
// (the Kelvin sign folds to k, the long s to s).
bool foldsAsAsciiBytes(const QString& pattern) {
    for (const uint c : pattern.toUcs4()) {
        if (c < 0x80) {
            if (c == 'k' || c == 'K' || c == 's' || c == 'S')
                return false;
            continue;
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Letter_Lowercase || category == QChar::Letter_Uppercase ||
            category == QChar::Letter_Titlecase || QChar::toUpper(c) != c ||
            QChar::toLower(c) != c || QChar::toCaseFolded(c) != c)
            return false;
    }
    return true;
}

Failure badPattern(const QString& reason) {
    return Failure(search_failure::kBadPattern, reason);
}

// Only the mistakes people make most often get words of their own.
QString compileErrorReason(int code) {
    switch (code) {
    case PCRE2_ERROR_END_BACKSLASH:
        return QStringLiteral("末尾の \\ の後に文字がありません");
    case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER:
        return QStringLiteral("{ } の中の数の順序が逆です");
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET:
        return QStringLiteral("[ に対応する ] がありません");
    case PCRE2_ERROR_CLASS_RANGE_ORDER:
        return QStringLiteral("[ ] の中の範囲の順序が逆です");
    case PCRE2_ERROR_QUANTIFIER_INVALID:
        return QStringLiteral("繰り返しの記号の前に繰り返す対象がありません");
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
        return QStringLiteral("( に対応する ) がありません");
    case PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS:
        return QStringLiteral("( のない ) があります");
    case PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH:
        return QStringLiteral("後読みの長さが一定ではありません");
    default:
        return QStringLiteral("書き方に誤りがあります");
    }
}

Failure compileFailure(int code, PCRE2_SIZE offset, const QByteArray& pattern) {
    const qsizetype characters =
        QString::fromUtf8(pattern.first(std::min<qsizetype>(qsizetype(offset), pattern.size())))
            .size();
    return badPattern(QStringLiteral("正規表現が正しくありません（%1 文字目）: %2")
                          .arg(characters + 1)
                          .arg(compileErrorReason(code)));
}

Failure tooComplex() {
    return Failure(search_failure::kTooComplex,
                   QStringLiteral("正規表現が複雑すぎるため、検索を中止しました。"
                                  "もっと単純な正規表現で検索してください。"));
}

// Where the line that holds `position` starts: just after the line end before it.
qsizetype lineStart(QByteArrayView text, qsizetype position) {
    for (qsizetype at = position; at > 0; --at) {
        const char byte = text[at - 1];
        if (byte == '\n' || byte == '\r')
            return at;
    }
    return 0;
}

} // namespace

// ---- plain text -------------------------------------------------------------------------------

// A needle searched by its bytes. Folded, it holds lower-case ASCII letters, and a text byte
// matches a letter when it equals it with bit 5 set (which only the letter's two cases do).
struct TextSearch::Plain {
    QByteArray needle;
    bool fold = false;

    bool matchesAt(const char* at) const {
        if (!fold)
            return std::memcmp(at, needle.constData(), size_t(needle.size())) == 0;
        for (qsizetype k = 0; k < needle.size(); ++k) {
            const auto byte = static_cast<unsigned char>(at[k]);
            const auto want = static_cast<unsigned char>(needle[k]);
            if ((byte | (isAsciiLetter(want) ? 0x20 : 0)) != want)
                return false;
        }
        return true;
    }
};

namespace {

// Two bytes of the needle at fixed places, each compared after an OR (0x20 for a folded
// letter, else 0): a place in the text where both agree is a candidate.
struct Probe {
    qsizetype at1 = 0, at2 = 0;
    unsigned char byte1 = 0, byte2 = 0;
    unsigned char or1 = 0, or2 = 0;
};

Probe chooseProbe(const QByteArray& needle, bool fold, QByteArrayView sample) {
    std::array<qsizetype, 256> counts{};
    for (const char byte : sample)
        ++counts[static_cast<unsigned char>(byte)];
    const auto weight = [&](qsizetype at) {
        const auto byte = static_cast<unsigned char>(needle[at]);
        return fold && isAsciiLetter(byte) ? counts[byte] + counts[byte & ~0x20] : counts[byte];
    };
    qsizetype first = 0;
    for (qsizetype at = 1; at < needle.size(); ++at)
        if (weight(at) < weight(first))
            first = at;
    qsizetype second = first == 0 ? needle.size() - 1 : 0;
    for (qsizetype at = 0; at < needle.size(); ++at)
        if (at != first && weight(at) < weight(second))
            second = at;
    Probe probe;
    probe.at1 = std::min(first, second);
    probe.at2 = std::max(first, second);
    probe.byte1 = static_cast<unsigned char>(needle[probe.at1]);
    probe.byte2 = static_cast<unsigned char>(needle[probe.at2]);
    probe.or1 = fold && isAsciiLetter(probe.byte1) ? 0x20 : 0;
    probe.or2 = fold && isAsciiLetter(probe.byte2) ? 0x20 : 0;
    return probe;
}

// Candidates among the starts [s, last] go to `check`, which gives true to stop; gives the
// start where it stopped, or -1. Thirty-two places a step with AVX2, sixteen with SSE2.
template <typename Check>
qsizetype scanScalar(const char* text, qsizetype s, qsizetype last, const Probe& probe,
                     Check& check) {
    for (; s <= last; ++s) {
        if ((static_cast<unsigned char>(text[s + probe.at1]) | probe.or1) == probe.byte1 &&
            (static_cast<unsigned char>(text[s + probe.at2]) | probe.or2) == probe.byte2 &&
            check(s))
            return s;
    }
    return -1;
}

#if defined(__SSE2__)
template <typename Check>
qsizetype scanSse2(const char* text, qsizetype s, qsizetype last, const Probe& probe,
                   Check& check) {
    const __m128i byte1 = _mm_set1_epi8(char(probe.byte1));
    const __m128i byte2 = _mm_set1_epi8(char(probe.byte2));
    const __m128i or1 = _mm_set1_epi8(char(probe.or1));
    const __m128i or2 = _mm_set1_epi8(char(probe.or2));
    for (; s + 15 <= last; s += 16) {
        const __m128i at1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + s + probe.at1));
        const __m128i at2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + s + probe.at2));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(at1, or1), byte1),
                                           _mm_cmpeq_epi8(_mm_or_si128(at2, or2), byte2));
        for (auto mask = unsigned(_mm_movemask_epi8(both)); mask != 0; mask &= mask - 1) {
            const qsizetype candidate = s + __builtin_ctz(mask);
            if (check(candidate))
                return candidate;
        }
    }
    return scanScalar(text, s, last, probe, check);
}

template <typename Check>
__attribute__((target("avx2"))) qsizetype scanAvx2(const char* text, qsizetype s, qsizetype last,
                                                   const Probe& probe, Check& check) {
    const __m256i byte1 = _mm256_set1_epi8(char(probe.byte1));
    const __m256i byte2 = _mm256_set1_epi8(char(probe.byte2));
    const __m256i or1 = _mm256_set1_epi8(char(probe.or1));
    const __m256i or2 = _mm256_set1_epi8(char(probe.or2));
    for (; s + 31 <= last; s += 32) {
        const __m256i at1 =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + s + probe.at1));
        const __m256i at2 =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + s + probe.at2));
        const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(at1, or1), byte1),
                                              _mm256_cmpeq_epi8(_mm256_or_si256(at2, or2), byte2));
        for (auto mask = unsigned(_mm256_movemask_epi8(both)); mask != 0; mask &= mask - 1) {
            const qsizetype candidate = s + __builtin_ctz(mask);
            if (check(candidate))
                return candidate;
        }
    }
    return scanSse2(text, s, last, probe, check);
}

bool hasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

template <typename Check>
qsizetype scanCandidates(const char* text, qsizetype s, qsizetype last, const Probe& probe,
                         Check& check) {
#if defined(__SSE2__)
    if (hasAvx2())
        return scanAvx2(text, s, last, probe, check);
    return scanSse2(text, s, last, probe, check);
#else
    return scanScalar(text, s, last, probe, check);
#endif
}

} // namespace

// The first start in [from, last] where the needle is, or -1; the probe is chosen on the first
// call, from the text at `from`.
qsizetype findNeedle(const TextSearch::Plain& plain, Probe& probe, bool& probed,
                     QByteArrayView text, qsizetype from, qsizetype last) {
    if (last < from)
        return -1;
    if (!probed) {
        probe = chooseProbe(plain.needle, plain.fold,
                            text.sliced(from, std::min(kSampleBytes, text.size() - from)));
        probed = true;
    }
    auto check = [&](qsizetype start) { return plain.matchesAt(text.data() + start); };
    return scanCandidates(text.data(), from, last, probe, check);
}

// ---- regular expressions ----------------------------------------------------------------------

struct TextSearch::Compiled {
    pcre2_code* code = nullptr;
    bool jit = false;
    ~Compiled() { pcre2_code_free(code); }
};

struct TextSearch::Matcher::State {
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    Probe probe; // for a plain text, chosen on the first search
    bool probed = false;

    ~State() {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(stack);
    }
};

TextSearch::TextSearch(const QString& pattern, const SearchOptions& options) {
    if (pattern.isEmpty())
        throw Failure(search_failure::kEmptyPattern,
                      QStringLiteral("検索する文字列を指定してください。"));
    const QByteArray bytes = pattern.toUtf8();
    if (!options.regularExpression) {
        if (bytes.contains('\n') || bytes.contains('\r'))
            throw Failure(search_failure::kEmptyPattern,
                          QStringLiteral("検索する文字列に改行は使えません。"));
        if (options.caseSensitive || foldsAsAsciiBytes(pattern)) {
            plain_ = std::make_unique<Plain>();
            plain_->fold = !options.caseSensitive;
            plain_->needle = plain_->fold ? bytes.toLower() : bytes;
            return;
        }
    }
    uint32_t flags = PCRE2_UTF | PCRE2_NO_UTF_CHECK;
    if (!options.caseSensitive)
        flags |= PCRE2_CASELESS;
    if (options.regularExpression) {
        flags |= PCRE2_UCP | PCRE2_MULTILINE | PCRE2_NEVER_BACKSLASH_C;
        staysInLine_ = regexStaysInLine(pattern);
    } else {
        flags |= PCRE2_LITERAL;
    }
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    auto compiled = std::make_unique<Compiled>();
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(bytes.constData()),
                                   PCRE2_SIZE(bytes.size()), flags, &error, &offset, context);
    pcre2_compile_context_free(context);
    if (!compiled->code)
        throw compileFailure(error, offset, bytes);
    compiled->jit = pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE) == 0;
    regex_ = std::move(compiled);
    if (options.regularExpression && staysInLine_) {
        const QString literal = requiredLiteral(pattern);
        if (!literal.isEmpty() && (options.caseSensitive || foldsAsAsciiBytes(literal))) {
            required_ = std::make_unique<Plain>();
            required_->fold = !options.caseSensitive;
            required_->needle = required_->fold ? literal.toUtf8().toLower() : literal.toUtf8();
        }
    }
}

TextSearch::~TextSearch() = default;

TextSearch::Matcher::Matcher(const TextSearch& search)
    : search_(search), state_(std::make_unique<State>()) {
    if (!search.regex_)
        return;
    state_->data = pcre2_match_data_create_from_pattern(search.regex_->code, nullptr);
    state_->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(state_->context, kMatchLimit);
    if (search.regex_->jit) {
        state_->stack = pcre2_jit_stack_create(32 * 1024, kJitStackBytes, nullptr);
        pcre2_jit_stack_assign(state_->context, nullptr, state_->stack);
    }
    if (!state_->data || !state_->context)
        throw std::bad_alloc();
}

TextSearch::Matcher::~Matcher() = default;

TextMatch TextSearch::Matcher::next(QByteArrayView text, qsizetype from, qsizetype to) {
    to = std::min(to, text.size());
    last_ = TextMatch();
    if (from >= to)
        return last_;
    if (const Plain* plain = search_.plain_.get()) {
        const qsizetype length = plain->needle.size();
        const qsizetype start = findNeedle(*plain, state_->probe, state_->probed, text, from,
                                           std::min(to - 1, text.size() - length));
        if (start >= 0)
            last_ = {start, start + length};
        return last_;
    }

    const Compiled& compiled = *search_.regex_;
    const auto match = [&](const char* subject, qsizetype length, qsizetype offset) {
        const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject);
        const int result =
            compiled.jit
                ? pcre2_jit_match(compiled.code, bytes, PCRE2_SIZE(length), PCRE2_SIZE(offset),
                                  PCRE2_NOTEMPTY, state_->data, state_->context)
                : pcre2_match(compiled.code, bytes, PCRE2_SIZE(length), PCRE2_SIZE(offset),
                              PCRE2_NOTEMPTY | PCRE2_NO_UTF_CHECK, state_->data, state_->context);
        if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_JIT_STACKLIMIT ||
            result == PCRE2_ERROR_DEPTHLIMIT || result == PCRE2_ERROR_HEAPLIMIT)
            throw tooComplex();
        if (result == PCRE2_ERROR_NOMEMORY)
            throw std::bad_alloc();
        return result > 0;
    };
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(state_->data);
    if (const Plain* required = search_.required_.get()) {
        // Only the lines that hold the required text, each a subject that ends at its line's
        // end: a match that stays in its line finds the same there.
        for (qsizetype at = from; at < text.size();) {
            const qsizetype hit = findNeedle(*required, state_->probe, state_->probed, text, at,
                                             text.size() - required->needle.size());
            if (hit < 0)
                break;
            const qsizetype start = std::max(from, lineStart(text, hit));
            if (start >= to)
                break;
            const qsizetype end =
                findFirstOf<'\r', '\n'>(text.data() + hit, text.data() + text.size()) - text.data();
            if (match(text.data(), end, start)) {
                if (qsizetype(ovector[0]) < to)
                    last_ = {qsizetype(ovector[0]), qsizetype(ovector[1])};
                return last_;
            }
            at = end;
        }
        return last_;
    }
    if (search_.staysInLine_) {
        if (match(text.data(), text.size(), from) && qsizetype(ovector[0]) < to)
            last_ = {qsizetype(ovector[0]), qsizetype(ovector[1])};
        return last_;
    }
    // Line by line: each line is a subject of its own, so nothing can reach past its end.
    for (qsizetype start = lineStart(text, from); start < to;) {
        const char* end = findFirstOf<'\r', '\n'>(text.data() + start, text.data() + text.size());
        const qsizetype length = end - (text.data() + start);
        if (match(text.data() + start, length, std::max(from, start) - start)) {
            if (start + qsizetype(ovector[0]) < to)
                last_ = {start + qsizetype(ovector[0]), start + qsizetype(ovector[1])};
            return last_;
        }
        start += length;
        if (start < text.size())
            start += text.sliced(start).startsWith("\r\n") ? 2 : 1;
        else
            break;
    }
    return last_;
}

QByteArrayView TextSearch::Matcher::group(QByteArrayView text, int index) const {
    if (!last_.found())
        return {};
    if (index == 0 || !search_.regex_)
        return index == 0 ? text.sliced(last_.start, last_.end - last_.start) : QByteArrayView();
    if (uint32_t(index) >= pcre2_get_ovector_count(state_->data))
        return {};
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(state_->data);
    if (ovector[2 * index] == PCRE2_UNSET)
        return {};
    // The offsets count from the subject, which began at the match's line or at the text.
    const qsizetype base = last_.start - qsizetype(ovector[0]);
    return text.sliced(base + qsizetype(ovector[2 * index]),
                       qsizetype(ovector[2 * index + 1] - ovector[2 * index]));
}

// ---- what a regular expression can reach ------------------------------------------------------

// Backslash and a letter names a class or an escape; the ones here cannot match a line end
// (\d and \w hold no control character, even with Unicode properties, and \b is a position
// within a line). Anything else (\s, \n, \x.., \p{..}, \R, \N, \Q..) might, and \A, \z and \G
// mean the subject's ends, which are the line's only when every line is a subject of its own.
bool regexStaysInLine(const QString& pattern) {
    static const QString kSafeEscapes = QStringLiteral("dwbB");
    bool inClass = false;
    for (qsizetype at = 0; at < pattern.size(); ++at) {
        const QChar c = pattern[at];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return false;
        if (c == QLatin1Char('\\')) {
            if (++at >= pattern.size())
                return false;
            const QChar escaped = pattern[at];
            if ((escaped.isLetterOrNumber() && !kSafeEscapes.contains(escaped)) ||
                escaped.unicode() >= 0x80)
                return false;
            continue;
        }
        if (inClass) {
            // A range whose low end is a control character may hold CR or LF.
            if (c == QLatin1Char('-') && at > 0 && pattern[at - 1].unicode() <= 0x0d)
                return false;
            if (c == QLatin1Char(']'))
                inClass = false;
            continue;
        }
        if (c == QLatin1Char('[')) {
            inClass = true;
            // A negated class holds CR and LF; a ']' first is a member, not the end.
            if (at + 1 < pattern.size() && pattern[at + 1] == QLatin1Char('^'))
                return false;
            if (at + 1 < pattern.size() && pattern[at + 1] == QLatin1Char(']'))
                ++at;
        } else if (c == QLatin1Char('(') && pattern.mid(at + 1, 1) == QLatin1String("?")) {
            // Groups and lookarounds are fine; inline options ((?s), (?x) with its comments)
            // and anything rarer are not.
            const QString kind = pattern.mid(at + 2, 2);
            if (!kind.startsWith(QLatin1Char(':')) && !kind.startsWith(QLatin1Char('=')) &&
                !kind.startsWith(QLatin1Char('!')) && kind != QLatin1String("<=") &&
                kind != QLatin1String("<!"))
                return false;
        }
    }
    return true;
}

} // namespace quirna

namespace quirna {

namespace {

// A required text shorter than this is too common to save PCRE2 any work.
constexpr qsizetype kShortestRequired = 3;

// Where the class that starts at `at` ('[') ends: just after its ']'.
qsizetype classEnd(const QString& pattern, qsizetype at) {
    ++at;
    if (at < pattern.size() && pattern[at] == QLatin1Char('^'))
        ++at;
    if (at < pattern.size() && pattern[at] == QLatin1Char(']'))
        ++at; // a ']' first is a member
    for (; at < pattern.size(); ++at) {
        if (pattern[at] == QLatin1Char('\\'))
            ++at;
        else if (pattern[at] == QLatin1Char(']'))
            return at + 1;
    }
    return pattern.size();
}

} // namespace

QString requiredLiteral(const QString& pattern) {
    QString best;
    QString run;
    qsizetype lastAtom = 0; // the length in run of its last character
    int depth = 0;
    const auto endRun = [&] {
        if (run.toUtf8().size() > best.toUtf8().size())
            best = run;
        run.clear();
        lastAtom = 0;
    };
    for (qsizetype at = 0; at < pattern.size();) {
        const QChar c = pattern[at];
        if (c == QLatin1Char('|'))
            return {}; // alternatives: no text is required by all of them
        if (c == QLatin1Char('[')) {
            endRun();
            at = classEnd(pattern, at);
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            endRun();
            depth += c == QLatin1Char('(') ? 1 : -1;
            ++at;
            continue;
        }
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('{')) {
            // The character before may be missing: it is no part of the run.
            run.chop(lastAtom);
            endRun();
            if (c == QLatin1Char('{'))
                at = std::max(at + 1, pattern.indexOf(QLatin1Char('}'), at) + 1);
            else
                ++at;
            continue;
        }
        if (c == QLatin1Char('+') || c == QLatin1Char('.') || c == QLatin1Char('^') ||
            c == QLatin1Char('$')) {
            endRun();
            ++at;
            continue;
        }
        qsizetype length = c.isHighSurrogate() && at + 1 < pattern.size() ? 2 : 1;
        QString literal = pattern.mid(at, length);
        if (c == QLatin1Char('\\')) {
            const QChar escaped = at + 1 < pattern.size() ? pattern[at + 1] : QChar();
            if (escaped.isNull() || escaped.unicode() >= 0x80 || escaped.isLetterOrNumber()) {
                endRun(); // a class such as \d, or an assertion
                at += 2;
                continue;
            }
            literal = QString(escaped);
            length = 2;
        }
        if (depth > 0) {
            at += length;
            continue;
        }
        run += literal;
        lastAtom = literal.size();
        at += length;
    }
    endRun();
    return best.toUtf8().size() >= kShortestRequired ? best : QString();
}

} // namespace quirna
