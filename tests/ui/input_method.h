#pragma once

// The events an input method sends to the text area while the user composes text.

#include <QApplication>
#include <QInputMethodEvent>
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

} // namespace quirna::test
