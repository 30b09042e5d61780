// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/text_search.h"

#include "core/files/field_scanner.h"
#include "core/platform/failure.h"
#include "core/search/plain_search.h"
#include "core/search/regex_reach.h"

#include <QList>

// Defining PCRE2_CODE_UNIT_WIDTH as 8 before the include makes the plain names such as
// pcre2_compile and pcre2_match the 8-bit library's, so patterns and texts are passed as UTF-8
// bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>

namespace quirna {

namespace {

// A regular expression that backtracks without end (nested repeats on a long line) stops here,
// after a few tenths of a second at most, with a message rather than a hang.
constexpr uint32_t kMatchLimit = 10'000'000;
// The JIT stack starts at 32 KiB in Matcher and may grow to this size; going past it gives
// PCRE2_ERROR_JIT_STACKLIMIT, which next() reports as too complex.
constexpr size_t kJitStackBytes = 1024 * 1024;

// Whether folding the case of `pattern` is what folding its ASCII letters byte by byte does:
// every character beyond ASCII is one that has no case (kana, kanji, digits, punctuation), so
// nothing folds to it, and no ASCII letter is one that a character beyond ASCII folds to
// (the Kelvin sign folds to k, the long s to s).
bool foldsAsAsciiBytes(const QString& pattern) {
    // toUcs4 turns a surrogate pair into one code point, so a character beyond the BMP is judged
    // whole.
    for (const uint c : pattern.toUcs4()) {
        if (c < 0x80) {
            // These four letters are refused even though they are ASCII, because a text may hold a
            // non-ASCII character that folds to them. For example, caseless "desk" goes to PCRE2
            // rather than to the byte search.
            if (c == 'k' || c == 'K' || c == 's' || c == 'S')
                return false;
            continue;
        }
        // A cased letter, or any character that upper-casing, lower-casing or folding would
        // change, has another form that a byte-by-byte fold cannot find.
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

// PCRE2 reports a byte offset into the UTF-8 pattern. Decoding the bytes before it counts
// characters, and the +1 below makes the count 1-based: an offset of 3 after "あ" covers one
// character, so the message names character 2.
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
    // This scans back from the byte before `position`, so a position that is already a line start
    // returns itself. CR and LF both end a line, so a position just after the LF of a CRLF starts
    // a line.
    for (qsizetype at = position; at > 0; --at) {
        const char byte = text[at - 1];
        if (byte == '\n' || byte == '\r')
            return at;
    }
    return 0;
}

} // namespace

// ---- regular expressions ----------------------------------------------------------------------

struct TextSearch::Compiled {
    // The code is owned here and freed once, in the destructor.
    pcre2_code* code = nullptr;
    // This is true only when JIT compilation succeeded; next() then calls pcre2_jit_match instead
    // of pcre2_match.
    bool jit = false;
    ~Compiled() { pcre2_code_free(code); }
};

// Each Matcher owns its match data, match context and JIT stack. The search_blocks functions build
// one Matcher per half, so two threads never share them.
struct TextSearch::Matcher::State {
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    // One probe serves both plain_ and required_, because a search has a plain_ only when it is
    // not a regular expression and a required_ only when it is one.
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
        // Searches never cross a line end, so a plain text holding CR or LF could never match.
        if (bytes.contains('\n') || bytes.contains('\r'))
            throw Failure(search_failure::kEmptyPattern,
                          QStringLiteral("検索する文字列に改行は使えません。"));
        // The byte search is used only when case is kept or an ASCII byte fold is exact. Caseless
        // "Straße", whose ß is a lower-case letter, is instead compiled below as a caseless PCRE2
        // literal.
        if (options.caseSensitive || foldsAsAsciiBytes(pattern)) {
            plain_ = std::make_unique<Plain>();
            plain_->fold = !options.caseSensitive;
            // Lower-casing changes only ASCII letters, which gives the folded needle
            // Plain::matchesAt expects; the UTF-8 bytes of other characters are all at 0x80 or
            // above and stay as they are.
            plain_->needle = plain_->fold ? bytes.toLower() : bytes;
            return;
        }
    }
    uint32_t flags = PCRE2_UTF | PCRE2_NO_UTF_CHECK;
    if (!options.caseSensitive)
        flags |= PCRE2_CASELESS;
    if (options.regularExpression) {
        // MULTILINE lets ^ and $ match at each line end inside a subject. UCP makes \d, \w and \b
        // follow Unicode properties, as regexStaysInLine assumes. NEVER_BACKSLASH_C rejects \C,
        // which matches a single code unit.
        flags |= PCRE2_UCP | PCRE2_MULTILINE | PCRE2_NEVER_BACKSLASH_C;
        staysInLine_ = regexStaysInLine(pattern);
    } else {
        flags |= PCRE2_LITERAL;
    }
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    // ANYCRLF makes CR, LF and CRLF the line ends, the same ones that lineStart and findFirstOf
    // use.
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    auto compiled = std::make_unique<Compiled>();
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(bytes.constData()),
                                   PCRE2_SIZE(bytes.size()), flags, &error, &offset, context);
    // The context is freed before the check, so it is not leaked when compilation throws.
    pcre2_compile_context_free(context);
    if (!compiled->code)
        throw compileFailure(error, offset, bytes);
    // A failed JIT compile is no error: matching then falls back to the interpreter.
    compiled->jit = pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE) == 0;
    regex_ = std::move(compiled);
    // The prefilter needs matches that stay in their line, because next() searches only the lines
    // holding the literal. For example, "foo\d+bar" yields "foo": the \d ends the first run, and
    // "bar" is no longer than "foo".
    if (options.regularExpression && staysInLine_) {
        const QString literal = requiredLiteral(pattern);
        // A caseless literal that does not fold byte by byte gets no prefilter, since findNeedle
        // would miss its other case forms.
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
    // Match data sized from the pattern gives the ovector room for every group.
    state_->data = pcre2_match_data_create_from_pattern(search.regex_->code, nullptr);
    state_->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(state_->context, kMatchLimit);
    if (search.regex_->jit) {
        // The stack is assigned to this Matcher's own context, so its matches use only its own
        // stack.
        state_->stack = pcre2_jit_stack_create(32 * 1024, kJitStackBytes, nullptr);
        pcre2_jit_stack_assign(state_->context, nullptr, state_->stack);
    }
    if (!state_->data || !state_->context)
        throw std::bad_alloc();
}

TextSearch::Matcher::~Matcher() = default;

TextMatch TextSearch::Matcher::next(QByteArrayView text, qsizetype from, qsizetype to) {
    to = std::min(to, text.size());
    // This is cleared first, so group() returns nothing after a search that found no match.
    last_ = TextMatch();
    if (from >= to)
        return last_;
    if (const Plain* plain = search_.plain_.get()) {
        const qsizetype length = plain->needle.size();
        // The last start is kept where the whole needle still fits: with 10 bytes of text and a
        // 4-byte needle, no start after 6 is tried.
        const qsizetype start = findNeedle(*plain, state_->probe, state_->probed, text, from,
                                           std::min(to - 1, text.size() - length));
        if (start >= 0)
            last_ = {start, start + length};
        return last_;
    }

    const Compiled& compiled = *search_.regex_;
    // NOTEMPTY means a match always has at least one byte. eachMatch resumes at match.end, and an
    // empty match there would be found again forever.
    const auto match = [&](const char* subject, qsizetype length, qsizetype offset) {
        const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject);
        const int result =
            compiled.jit
                ? pcre2_jit_match(compiled.code, bytes, PCRE2_SIZE(length), PCRE2_SIZE(offset),
                                  PCRE2_NOTEMPTY, state_->data, state_->context)
                : pcre2_match(compiled.code, bytes, PCRE2_SIZE(length), PCRE2_SIZE(offset),
                              PCRE2_NOTEMPTY | PCRE2_NO_UTF_CHECK, state_->data, state_->context);
        // Every limit PCRE2 can hit becomes a Failure instead of a hang; any other negative
        // result, such as no match, gives false.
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
            // The hit is not bounded by `to`, because a match that starts before `to` may hold its
            // literal after it.
            const qsizetype hit = findNeedle(*required, state_->probe, state_->probed, text, at,
                                             text.size() - required->needle.size());
            if (hit < 0)
                break;
            // The subject still begins at the text's start, with the line as its offset, so
            // ovector counts from the text and a lookbehind can see earlier bytes.
            const qsizetype start = std::max(from, lineStart(text, hit));
            // Once the hit's line starts at or after `to`, no later line can give a match that
            // starts before `to`.
            if (start >= to)
                break;
            const qsizetype end =
                findFirstOf<'\r', '\n'>(text.data() + hit, text.data() + text.size()) - text.data();
            if (match(text.data(), end, start)) {
                if (qsizetype(ovector[0]) < to)
                    last_ = {qsizetype(ovector[0]), qsizetype(ovector[1])};
                return last_;
            }
            // That line held no match, so the needle search resumes at its line end.
            at = end;
        }
        return last_;
    }
    if (search_.staysInLine_) {
        // The subject is the whole text, and a match is reported only if it starts before `to`.
        if (match(text.data(), text.size(), from) && qsizetype(ovector[0]) < to)
            last_ = {qsizetype(ovector[0]), qsizetype(ovector[1])};
        return last_;
    }
    // Line by line: each line is a subject of its own, so nothing can reach past its end.
    for (qsizetype start = lineStart(text, from); start < to;) {
        const char* end = findFirstOf<'\r', '\n'>(text.data() + start, text.data() + text.size());
        const qsizetype length = end - (text.data() + start);
        // The offset is counted within the line, so the first line is searched from `from` and
        // each later line from its start.
        if (match(text.data() + start, length, std::max(from, start) - start)) {
            if (start + qsizetype(ovector[0]) < to)
                last_ = {start + qsizetype(ovector[0]), start + qsizetype(ovector[1])};
            return last_;
        }
        // A CRLF is stepped over as one line end, and the loop stops at the text's end.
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
    // Group 0 is the match itself; a plain search has no other groups.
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

} // namespace quirna
