// The text area's edits of the selection (declared in text_area.h).

#include "ui/text_area.h"

#include "ui/text_area_accessibility.h"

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

} // namespace quirna
