// SPDX-License-Identifier: GPL-3.0-or-later
// The text area's edits besides keys, compositions and undo: those of the selection, a paste
// with the middle button and a drop (declared in text_area.h).

#include "ui/text_area/text_area.h"

#include "ui/text_area/text_area_accessibility.h"

#include <QDropEvent>
#include <QMouseEvent>

namespace quirna {

void TextArea::cut() {
    const CheapEditNotices notices(*this);
    QsciScintilla::cut();
}

void TextArea::paste() {
    const CheapEditNotices notices(*this);
    QsciScintilla::paste();
}

void TextArea::removeSelectedText() {
    const CheapEditNotices notices(*this);
    QsciScintilla::removeSelectedText();
}

void TextArea::replaceSelectedText(const QString& text) {
    const CheapEditNotices notices(*this);
    QsciScintilla::replaceSelectedText(text);
}

void TextArea::mousePressEvent(QMouseEvent* event) {
    const CheapEditNotices notices(*this);
    QsciScintilla::mousePressEvent(event);
}

void TextArea::dropEvent(QDropEvent* event) {
    const CheapEditNotices notices(*this);
    QsciScintilla::dropEvent(event);
}

} // namespace quirna
