// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_area/text_area_history.h"

#include <Qsci/qsciscintillabase.h>

#include <utility>

namespace quirna {

DocumentHistory::DocumentHistory(QsciScintillaBase& editor, std::function<void(void*)> show)
    : editor_(editor), show_(std::move(show)) {}

DocumentHistory::~DocumentHistory() {
    for (const Step& step : steps_)
        release(step.document);
}

// The shown document's redo steps, if any, stay with it but lie beyond the replace, so they are
// never taken again: redo from here shows the new document.
void DocumentHistory::replaceWith(void* document) {
    if (steps_.empty()) {
        void* shown = editor_.SendScintillaPtrResult(QsciScintillaBase::SCI_GETDOCPOINTER);
        editor_.SendScintilla(QsciScintillaBase::SCI_ADDREFDOCUMENT, 0UL, shown);
        steps_.push_back({shown, 0});
        shown_ = 0;
    }
    forgetLaterDocuments();
    steps_[shown_].undoneSteps = 0;
    steps_.push_back({document, 0});
    showStep(shown_ + 1);
}

bool DocumentHistory::canUndo() const {
    return editor_.SendScintilla(QsciScintillaBase::SCI_CANUNDO) != 0 || shown_ > 0;
}

bool DocumentHistory::canRedo() const {
    return hasLater() || editor_.SendScintilla(QsciScintillaBase::SCI_CANREDO) != 0;
}

void DocumentHistory::undo() {
    if (editor_.SendScintilla(QsciScintillaBase::SCI_CANUNDO) != 0) {
        editor_.SendScintilla(QsciScintillaBase::SCI_UNDO);
        if (hasLater())
            ++steps_[shown_].undoneSteps;
    } else if (shown_ > 0) {
        showStep(shown_ - 1);
    }
}

void DocumentHistory::redo() {
    const bool canRedoHere = editor_.SendScintilla(QsciScintillaBase::SCI_CANREDO) != 0;
    if (!hasLater()) {
        if (canRedoHere)
            editor_.SendScintilla(QsciScintillaBase::SCI_REDO);
        return;
    }
    Step& step = steps_[shown_];
    if (step.undoneSteps == 0) {
        showStep(shown_ + 1);
    } else if (canRedoHere) {
        editor_.SendScintilla(QsciScintillaBase::SCI_REDO);
        --step.undoneSteps;
    } else {
        // Something begun and dropped since (an input method's composition) took the redo
        // steps, as a new edit would: the point of the replace cannot be reached again.
        forgetLaterDocuments();
    }
}

void DocumentHistory::forgetLaterDocuments() {
    while (hasLater()) {
        release(steps_.back().document);
        steps_.pop_back();
    }
}

// The editor holds the shown document itself.
void DocumentHistory::forgetOtherDocuments() {
    for (const Step& step : steps_)
        release(step.document);
    steps_.clear();
    shown_ = 0;
}

void DocumentHistory::showStep(std::size_t index) {
    shown_ = index;
    show_(steps_[index].document);
}

void DocumentHistory::release(void* document) {
    editor_.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, document);
}

} // namespace quirna
