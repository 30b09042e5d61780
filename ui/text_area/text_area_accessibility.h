// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>

namespace quirna {

class TextArea;

// QScintilla's accessible interface tells assistive tools where the caret is after every
// repaint, counting the characters from the start of the document up to the caret: near the end
// of a gigabyte log that is seconds for each key press. Qt creates that interface even when no
// assistive tool listens (at the first show or focus event). After this call, while none
// listens, text areas get a plain accessible widget instead; as soon as a tool starts listening
// the plain ones are dropped, so that Qt asks QScintilla for its own again. Idempotent.
void UseQScintillaAccessibleOnlyForAssistiveTools();

// QScintilla also tells assistive tools of every insert and delete, with its place counted in
// characters from the start of the document, whether a tool listens or not: half a second for
// each key typed near the end of a 100 MB log. While one of these lives and no tool listens,
// Scintilla tells the text area of its edits only as they begin (the before-insert and
// before-delete notices, which QScintilla passes on without that count), and it raises
// textChanged for each of them when it ends, the text changed by then, as Scintilla would have
// raised it after each. Where one is in charge already (or the notices are off), another does
// nothing. The text area's own edits each run within one: keys, compositions, undo and redo, the
// edits of the selection, a paste with the middle button and a drop. An edit sent straight to
// Scintilla (SendScintilla) is told of as QScintilla tells it, at that cost, unless it runs
// within one too.
class CheapEditNotices {
  public:
    explicit CheapEditNotices(TextArea& area);
    ~CheapEditNotices();
    CheapEditNotices(const CheapEditNotices&) = delete;
    CheapEditNotices& operator=(const CheapEditNotices&) = delete;

  private:
    TextArea& area_;
    long restoredMask_ = -1; // the notices to restore; -1 when not in charge
    int edits_ = 0;
    QMetaObject::Connection counting_;
};

} // namespace quirna
