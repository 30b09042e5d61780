// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The events an input method sends to the text area while the user composes text.

#include <QApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QString>
#include <QWidget>

namespace quirna::test {

// Opens or updates a composition: `preedit` shows in the text, not yet committed.
inline void Compose(QWidget& widget, const QString& preedit) {
    QInputMethodEvent event(preedit, {});
    QApplication::sendEvent(&widget, &event);
}

// Commits `text`, ending the composition.
inline void Commit(QWidget& widget, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&widget, &event);
}

// Ends the composition without a word (Escape), or tells that none is open.
inline void CancelComposition(QWidget& widget) {
    QInputMethodEvent event;
    QApplication::sendEvent(&widget, &event);
}

// Opens or updates a composition with the input method's cursor `caret` code units into it.
inline void ComposeWithCaret(QWidget& widget, const QString& preedit, int caret) {
    QInputMethodEvent event(preedit,
                            {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, caret, 1)});
    QApplication::sendEvent(&widget, &event);
}

// What an input method learns of the text around the caret, asked as the platform plugins ask.
struct Surrounding {
    QString text;
    int cursor = -1;
    int anchor = -1;
    QString selection;
};

inline Surrounding AskSurrounding(QWidget& widget) {
    QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCursorPosition |
                                 Qt::ImAnchorPosition | Qt::ImCurrentSelection);
    QApplication::sendEvent(&widget, &query);
    return {query.value(Qt::ImSurroundingText).toString(),
            query.value(Qt::ImCursorPosition).toInt(), query.value(Qt::ImAnchorPosition).toInt(),
            query.value(Qt::ImCurrentSelection).toString()};
}

} // namespace quirna::test
