// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/match_marker.h"

#include "core/platform/failure.h"
#include "core/search/text_search.h"

#include <Qsci/qsciscintillabase.h>

#include <QColor>

#include <algorithm>

namespace quirna {

namespace {

// What is marked at most: a page of very long lines is marked along its first megabytes only.
constexpr qsizetype kMostBytes = qsizetype(4) * 1024 * 1024;
// Caps the matches marked in one update.
constexpr int kMostMatches = 10000;

// Scintilla takes colours as 0xBBGGRR, with red in the low byte: QColor(255, 200, 0) gives 0xFF |
// 0xC800 = 0xC8FF.
long colour(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

} // namespace

// The editor is the parent, so the marker is deleted with it. The indicator is set up once: a
// straight box with alpha 110 of 255, drawn under the text.
MatchMarker::MatchMarker(QsciScintillaBase& editor, const SearchState& state)
    : QObject(&editor), editor_(editor), state_(state) {
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, kIndicator,
                          long(QsciScintillaBase::INDIC_STRAIGHTBOX));
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, kIndicator,
                          colour(QColor(255, 200, 0)));
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETALPHA, kIndicator, 110L);
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETUNDER, kIndicator, 1L);
    connect(&editor_, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        // Only content changes and scrolling redo the marks; an update that only moves the
        // selection or caret skips it.
        constexpr int kMoved = QsciScintillaBase::SC_UPDATE_CONTENT |
                               QsciScintillaBase::SC_UPDATE_V_SCROLL |
                               QsciScintillaBase::SC_UPDATE_H_SCROLL;
        if (active_ && (updated & kMoved))
            update();
    });
}

MatchMarker::~MatchMarker() = default;

void MatchMarker::refresh(bool active) {
    active_ = active;
    update();
}

// Recompiles only when the text or one of the two options changed; the replacement is not
// compared, so typing it compiles nothing. compiled_ tells "never compiled" apart from a cached
// null, so a search that did not compile is not retried on every scroll.
const TextSearch* MatchMarker::search() {
    if (compiled_ && compiledFrom_.text == state_.text &&
        compiledFrom_.options.caseSensitive == state_.options.caseSensitive &&
        compiledFrom_.options.regularExpression == state_.options.regularExpression)
        return search_.get();
    // The state is recorded before compiling, so a failure is cached too.
    compiledFrom_ = state_;
    compiled_ = true;
    // Reset before trying, so a failure leaves null rather than the previous search.
    search_.reset();
    try {
        search_ = std::make_unique<TextSearch>(state_.text, state_.options);
    } catch (const Failure&) {
        // Nothing to mark: the window tells what is wrong when the user searches.
    }
    return search_.get();
}

void MatchMarker::clear() {
    // Clamped to the current length because the text may have shrunk since it was marked. For
    // example, marks at 100..500 in a text now 300 long are cleared over 100..300.
    const qsizetype length = editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const qsizetype end = std::min(markedEnd_, length);
    // The clear acts on the current indicator, so it is selected first.
    editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, kIndicator);
    if (end > markedStart_)
        editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE,
                              static_cast<unsigned long>(markedStart_), long(end - markedStart_));
    markedStart_ = markedEnd_ = 0;
}

void MatchMarker::update() {
    // Always clears first, so switching off, or a search that does not compile, leaves no stale
    // marks.
    clear();
    const TextSearch* search = active_ ? this->search() : nullptr;
    if (!search)
        return;
    using Base = QsciScintillaBase;
    const long first = editor_.SendScintilla(Base::SCI_GETFIRSTVISIBLELINE);
    // The +1 covers a line shown only partly at the bottom.
    const long onScreen = editor_.SendScintilla(Base::SCI_LINESONSCREEN) + 1;
    const qsizetype start =
        editor_.SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first));
    qsizetype end = editor_.SendScintilla(Base::SCI_GETLINEENDPOSITION,
                                          static_cast<unsigned long>(first + onScreen));
    // Cut short, the part ends on a character's start: PCRE2 takes the bytes as valid UTF-8.
    if (end - start > kMostBytes)
        end = editor_.SendScintilla(Base::SCI_POSITIONBEFORE,
                                    static_cast<unsigned long>(start + kMostBytes + 1));
    // Gives up on a negative position or an empty range.
    if (start < 0 || end <= start)
        return;
    // The lines on screen, in place.
    const auto* bytes = reinterpret_cast<const char*>(editor_.SendScintilla(
        Base::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), long(end - start)));
    if (!bytes)
        return;
    const QByteArrayView lines(bytes, end - start);
    TextSearch::Matcher matcher(*search);
    editor_.SendScintilla(Base::SCI_SETINDICATORCURRENT, kIndicator);
    try {
        int marked = 0;
        // Each search resumes at the previous match's end. Match positions are relative to
        // `lines`, so `start` is added to reach document positions.
        for (TextMatch match = matcher.next(lines, 0, lines.size());
             match.found() && marked < kMostMatches;
             match = matcher.next(lines, match.end, lines.size()), ++marked)
            editor_.SendScintilla(Base::SCI_INDICATORFILLRANGE,
                                  static_cast<unsigned long>(start + match.start),
                                  long(match.end - match.start));
    } catch (const Failure&) {
        // A regular expression too complex for a page is not marked; searching tells why.
    }
    // The range is recorded even when nothing matched, so the next clear() covers exactly this
    // part.
    markedStart_ = start;
    markedEnd_ = end;
}

} // namespace quirna
