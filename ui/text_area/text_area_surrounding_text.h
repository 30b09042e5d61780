// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QsciScintillaBase;

namespace quirna {

// What an input method is told of the text around the caret. Qt asks for "the text of the
// caret's paragraph" and for the caret's and the selection anchor's places in it, and asks again
// after every key and caret move; QScintilla answers with the lines between two blank lines,
// which in a log is the whole text. Here it is a window of the caret's line instead, at most
// kSurroundingReach characters either side of the caret, so that each answer costs the same
// whatever the size of the text. Input methods use it as context for the word being
// composed: a few hundred characters are plenty (fcitx5 ignores more than 4096).
//
// An open composition is not part of the text: the window is the committed text around it, with
// the caret where the composition starts, as Qt's own text widgets report it.
struct SurroundingText {
    static constexpr int kSurroundingReach = 256;

    QString text;
    // Places count UTF-16 code units from the window's start, as Qt counts them.
    int cursor = 0; // the caret
    int anchor = 0; // the selection's other end, kept within the window

    // The part of the selection within the window.
    QString selection() const;
};

// The composition shown in the document: its start and length in the document's UTF-8 bytes.
struct Preedit {
    long start = -1; // -1: no composition open
    long bytes = 0;
};

SurroundingText SurroundingTextOf(const QsciScintillaBase& editor, Preedit preedit);

} // namespace quirna
