// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace quirna {

// How a search text is read.
struct SearchOptions {
    bool caseSensitive = false;     // off: Unicode case folding ("ａ" finds "Ａ")
    bool regularExpression = false; // off: the text as it stands
};

// A match in a UTF-8 text: the bytes [start, end). start is -1 when there is none.
struct TextMatch {
    qsizetype start = -1;
    qsizetype end = -1;
    bool found() const { return start >= 0; }
};

// Failure numbers of a search, beside those of core/platform/failure.h.
namespace search_failure {
inline constexpr int kBadPattern = 1101;   // a regular expression that does not compile
inline constexpr int kTooComplex = 1102;   // one that ran into the match limit
inline constexpr int kEmptyPattern = 1103; // nothing to look for, or a line end in a plain text
} // namespace search_failure

// A compiled search text. Every match lies within one line (as grep's do), starts and ends on
// a character boundary and is never empty. The text is searched as the UTF-8 bytes it is: a
// plain text by a vectorised byte search (ASCII case folded on the fly), anything else by
// PCRE2 with its JIT in UTF mode. One TextSearch serves any number of threads, each through a
// Matcher of its own.
class TextSearch {
  public:
    // Throws Failure (search_failure::kBadPattern, with the reason in Japanese) for a regular
    // expression that does not compile, and kEmptyPattern for an empty text or a plain text
    // that holds a line end.
    TextSearch(const QString& pattern, const SearchOptions& options);
    ~TextSearch();
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    // One thread's matching state (PCRE2's match data and JIT stack).
    class Matcher {
      public:
        explicit Matcher(const TextSearch& search);
        ~Matcher();
        Matcher(const Matcher&) = delete;
        Matcher& operator=(const Matcher&) = delete;
        // The first match that starts in [from, to) of `text`, which ends at a line end or at
        // the text's end; a match may reach beyond `to` to the end of its line. `from` lies on
        // a character boundary. Throws Failure(kTooComplex) at the match limit.
        TextMatch next(QByteArrayView text, qsizetype from, qsizetype to);
        // Group `index` (0: the whole match) of the last match found, empty when unset. Only a
        // regular expression has groups beyond 0.
        QByteArrayView group(QByteArrayView text, int index) const;

      private:
        struct State;
        const TextSearch& search_;
        std::unique_ptr<State> state_;
        TextMatch last_;
    };

    struct Plain; // a text searched by its bytes

  private:
    struct Compiled;
    friend class Matcher;

    std::unique_ptr<Plain> plain_; // set for a plain text searched by bytes
    // A text that every match of the regular expression holds, looked for by bytes first: only
    // the lines that hold it go to PCRE2.
    std::unique_ptr<Plain> required_;
    std::unique_ptr<Compiled> regex_; // set otherwise
    // No match can cross a line end within a subject of many lines, so a search may run over a
    // whole block of lines at once rather than line by line.
    bool staysInLine_ = true;
};

} // namespace quirna
