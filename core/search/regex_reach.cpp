// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/regex_reach.h"

namespace quirna {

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
