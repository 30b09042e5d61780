// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

class QPainter;
class QRect;
class QsciScintillaBase;

namespace quirna {

class TextArea;

// Scintilla measures every character of a line before it draws any of it, at about half a
// microsecond a byte: a line of many megabytes would freeze the window for seconds each time it
// comes into view. So a line longer than kLongLine is drawn in part: a stretch of kShownBytes
// that holds the caret (or the line's start, when the caret is elsewhere) is shown, and the rest
// of the line is kept in a style that is laid out without being measured or drawn. A sign at
// each end of the drawn stretch tells how much of the line lies beyond it. The text itself is
// untouched: the caret, the selection, Find, Copy and Save reach every byte, and the drawn
// stretch moves along with the caret once it comes within a third of the stretch of its end.
//
// Styles need a style byte for every text byte, which the text area's documents leave out to
// halve their memory; only a document that holds a long line when it is shown (a loaded log, a
// rewrite's result) gets them, as a copy. A long line typed or pasted into a document without
// them is drawn whole.
class LongLineView {
  public:
    static constexpr qsizetype kLongLine = 256 * 1024;
    static constexpr qsizetype kShownBytes = 48 * 1024;

    explicit LongLineView(TextArea& area);

    // Sets up the style of the part not drawn; the area's other settings must come first.
    void setUpStyles();
    // `document`, or when it holds a long line a copy of it with style bytes, its long lines
    // drawn from their start. The document's reference passes to the copy. `helper` is an
    // editor that shows nothing and is left so.
    static void* withStylesIfLong(void* document, QsciScintillaBase& helper);
    // Moves the drawn stretch of every long line on the page to where it belongs.
    void follow();
    // Draws the signs at the ends of the drawn stretches on the lines that cross `painted`.
    void paintSigns(QPainter& painter, const QRect& painted) const;

  private:
    struct Stretch {
        qint64 lineStart = 0, lineEnd = 0; // the line's text, its line end left out
        qint64 shownStart = 0, shownEnd = 0;
    };
    Stretch stretchOf(qint64 line) const;
    void show(const Stretch& stretch);
    qint64 charStart(qint64 position) const;
    template <typename Each> void forLongLinesOnPage(Each&& each) const;

    TextArea& area_;
};

} // namespace quirna
