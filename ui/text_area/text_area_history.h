// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

class QsciScintillaBase;

namespace quirna {

// Undo and redo across whole-text replaces. A replace shows a new Scintilla document in place of
// the old one and keeps the old one as it stands, its own undo history included: undo past the
// new document's first step shows the old document again, and redo past the point where it was
// replaced shows the new one. That spares Scintilla a copy of both texts in its undo history,
// and the time to make them.
//
// Every undo and redo must come through here. An edit made in a document that has later ones
// forgets them, as any edit forgets what could be redone.
class DocumentHistory {
  public:
    // show: makes the editor show the document (it takes a reference of its own).
    DocumentHistory(QsciScintillaBase& editor, std::function<void(void*)> show);
    ~DocumentHistory();
    DocumentHistory(const DocumentHistory&) = delete;
    DocumentHistory& operator=(const DocumentHistory&) = delete;

    // Keeps the shown document as the step before `document` and shows `document`, whose one
    // reference passes to the history.
    void replaceWith(void* document);

    // The shown document's place in the history, 0 the oldest kept.
    std::size_t shownIndex() const { return shown_; }

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();

    // After an edit of the shown document: the later documents can no longer be reached.
    void forgetLaterDocuments();
    // After the undo history was emptied: only the shown document is left.
    void forgetOtherDocuments();

  private:
    struct Step {
        void* document;  // one reference held here
        int undoneSteps; // Scintilla undo steps taken since the document was replaced
    };

    bool hasLater() const { return shown_ + 1 < steps_.size(); }
    void showStep(std::size_t index);
    void release(void* document);

    QsciScintillaBase& editor_;
    std::function<void(void*)> show_;
    std::vector<Step> steps_; // empty while no replace is kept
    std::size_t shown_ = 0;
};

} // namespace quirna
