// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

#include <functional>

namespace quirna {

// What the text area tells of every change of its text, in the bytes of its UTF-8 buffer:
// typed, pasted, cut and composed text, and what undo and redo do within a document, arrive as
// inserts and deletes; undo and redo across a whole-text replace arrive as another document of
// its history shown. Calls come on the GUI thread before the change's event returns, and must
// cost little: one comes for every key typed.
class TextChangeListener {
  public:
    virtual ~TextChangeListener() = default;
    virtual void TextInserted(qint64 position, QByteArrayView utf8) = 0;
    virtual void TextDeleted(qint64 position, qint64 length) = 0;
    // An insert or delete whose place could not be known for certain (see PlaceOfEdit); `text`
    // gives the whole text after it, to be asked only when needed.
    virtual void EditNotPlaced(const std::function<QByteArrayView()>& text) = 0;
    // Undo or redo showed document `index` of the history (0 the oldest kept); `text` gives
    // its whole text, to be asked only when needed (it may cost a pass over the buffer).
    virtual void DocumentShown(int index, const std::function<QByteArrayView()>& text) = 0;
    // The history now holds the shown document alone, as document 0.
    virtual void OtherDocumentsForgotten() = 0;
};

} // namespace quirna
