// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_area/text_area_surrounding_text.h"

#include <Qsci/qsciscintillabase.h>

#include <QByteArray>

#include <algorithm>

namespace quirna {

namespace {

using Sci = QsciScintillaBase;

// The document's bytes from `start` to `end` as text.
QString textBetween(const QsciScintillaBase& editor, long start, long end) {
    if (end <= start)
        return QString();
    // QByteArray keeps room for the NUL that Scintilla writes after the range.
    QByteArray bytes(end - start, Qt::Uninitialized);
    editor.SendScintilla(Sci::SCI_GETTEXTRANGE, start, end, bytes.data());
    return QString::fromUtf8(bytes);
}

// The position `characters` characters before or after `from`, kept within [lineStart, lineEnd].
// Scintilla answers 0 for a count that runs past either end of the document. (Its count in
// UTF-16 code units would not do: one that ends inside a character outside the Basic
// Multilingual Plane runs on to the end of the document.)
long reach(const QsciScintillaBase& editor, long from, long characters, long lineStart,
           long lineEnd) {
    const long position = editor.SendScintilla(Sci::SCI_POSITIONRELATIVE,
                                               static_cast<unsigned long>(from), characters);
    if (characters > 0 && position == 0)
        return lineEnd;
    return std::clamp(position, lineStart, lineEnd);
}

} // namespace

QString SurroundingText::selection() const {
    return text.mid(std::min(cursor, anchor), std::abs(cursor - anchor));
}

SurroundingText SurroundingTextOf(const QsciScintillaBase& editor, Preedit preedit) {
    const bool composing = preedit.start >= 0;
    const long caret = composing ? preedit.start : editor.SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long line =
        editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    const long lineStart =
        editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineEnd =
        editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    // Past the caret, the window goes on after the composition.
    const long after = composing ? std::min(caret + preedit.bytes, lineEnd) : caret;
    const long start = reach(editor, caret, -SurroundingText::kSurroundingReach, lineStart, caret);
    const long end = reach(editor, after, SurroundingText::kSurroundingReach, after, lineEnd);

    SurroundingText surrounding;
    surrounding.text = textBetween(editor, start, caret);
    surrounding.cursor = int(surrounding.text.size());
    surrounding.text += textBetween(editor, after, end);
    surrounding.anchor = surrounding.cursor;
    if (composing)
        return surrounding;
    const long anchor = std::clamp(editor.SendScintilla(Sci::SCI_GETANCHOR), start, end);
    if (anchor < caret)
        surrounding.anchor -= int(textBetween(editor, anchor, caret).size());
    else
        surrounding.anchor += int(textBetween(editor, caret, anchor).size());
    return surrounding;
}

} // namespace quirna
