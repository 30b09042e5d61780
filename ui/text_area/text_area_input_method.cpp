// SPDX-License-Identifier: GPL-3.0-or-later
// The text area's part in input method composition (declared in text_area.h).

#include "ui/text_area/text_area.h"

#include "ui/text_area/text_area_accessibility.h"
#include "ui/text_area/text_area_surrounding_text.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace quirna {

void TextArea::commitComposition() {
    if (!isComposing())
        return;
    QInputMethod* inputMethod = QGuiApplication::inputMethod();
    inputMethod->commit();
    // fcitx5 commits its composition when it is reset, not on commit().
    if (isComposing())
        inputMethod->reset();
    // No platform input method (offscreen), or one that dropped it without a word.
    if (isComposing()) {
        QInputMethodEvent commit;
        commit.setCommitString(preedit_);
        applyInputMethodEvent(commit);
    }
}

void TextArea::inputMethodEvent(QInputMethodEvent* event) {
    if (event->commitString().isEmpty() || event->preeditString().isEmpty()) {
        applyInputMethodEvent(*event);
        return;
    }
    // QScintilla leaves out the preedit of an event that also commits; it gets them in turn.
    QInputMethodEvent commit;
    commit.setCommitString(event->commitString(), event->replacementStart(),
                           event->replacementLength());
    applyInputMethodEvent(commit);
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    applyInputMethodEvent(preedit);
    event->accept();
}

// A key that the input method passes on while its composition is open must edit the committed
// text: an edit made next to the provisional text would be taken out with it by the
// composition's next step.
void TextArea::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        break;
    default:
        commitComposition();
    }
    if (takeHistoryKey(*event))
        return;
    const CheapEditNotices notices(*this);
    QsciScintilla::keyPressEvent(event);
}

// QScintilla puts each preedit in with Scintilla's tentative undo, which takes it out again
// before the next preedit, the commit or the cancel. Those inserts and deletes are nobody's
// change, so textChanged is held back while QScintilla handles the event and raised once for a
// commit, or for a selection that a new composition replaced (the one lasting change it makes).
void TextArea::applyInputMethodEvent(QInputMethodEvent& event) {
    if (isReadOnly()) { // QScintilla takes nothing in
        QsciScintilla::inputMethodEvent(&event);
        return;
    }
    const qsizetype committedBefore = committedLength();
    {
        const CheapEditNotices notices(*this);
        const QSignalBlocker quiet(this);
        QsciScintilla::inputMethodEvent(&event);
    }
    preedit_ = event.commitString().isEmpty() ? event.preeditString() : QString();
    preeditStart_ = isComposing() ? preeditStartAfter(event) : -1;
    if (!event.commitString().isEmpty() || committedLength() != committedBefore)
        emit textChanged();
}

// QScintilla leaves the caret at the start of the preedit it put in, or within it where the
// event's cursor attribute says.
long TextArea::preeditStartAfter(const QInputMethodEvent& event) const {
    qsizetype caretInPreedit = 0;
    for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            caretInPreedit = std::clamp<qsizetype>(attribute.start, 0, preedit_.size());
    }
    return SendScintilla(SCI_GETCURRENTPOS) - preedit_.left(caretInPreedit).toUtf8().size();
}

// The open composition's place in the document, checked against what the document holds there;
// none when it is not there.
Preedit TextArea::shownPreedit() const {
    if (!isComposing() || preeditStart_ < 0)
        return {};
    const QByteArray expected = preedit_.toUtf8();
    const long end = preeditStart_ + long(expected.size());
    if (end > SendScintilla(SCI_GETLENGTH))
        return {};
    QByteArray shown(expected.size(), '\0');
    SendScintilla(SCI_GETTEXTRANGE, preeditStart_, end, shown.data());
    if (shown != expected)
        return {};
    return {preeditStart_, long(expected.size())};
}

// QScintilla answers the surrounding-text queries from the caret's whole paragraph (the whole of
// a log, for each key); these answers come from a window of the caret's line, in UTF-16 code
// units as Qt counts them (QScintilla counted the caret's place in bytes).
QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImSurroundingText:
        return SurroundingTextOf(*this, shownPreedit()).text;
    case Qt::ImCursorPosition:
        return SurroundingTextOf(*this, shownPreedit()).cursor;
    case Qt::ImAnchorPosition:
        return SurroundingTextOf(*this, shownPreedit()).anchor;
    case Qt::ImCurrentSelection:
        return SurroundingTextOf(*this, shownPreedit()).selection();
    default:
        return QsciScintilla::inputMethodQuery(query);
    }
}

// The length of the document without the preedit, in the document's UTF-8 bytes.
qsizetype TextArea::committedLength() const {
    return qsizetype(SendScintilla(SCI_GETLENGTH)) - preedit_.toUtf8().size();
}

} // namespace quirna
