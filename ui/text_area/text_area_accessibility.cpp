// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_area/text_area_accessibility.h"

#include "ui/text_area/text_area.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

namespace quirna {

namespace {

// The before-insert and before-delete notices: while a CheapEditNotices is in charge, these are
// the only modification notices Scintilla sends, and each one counts as one edit.
constexpr unsigned long kEditsBeginning =
    QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;

// Asked before QScintilla's factory, since Qt asks for the most derived class first.
QAccessibleInterface* plainWhileNobodyListens(const QString&, QObject* object) {
    auto* area = qobject_cast<TextArea*>(object);
    // Returning nullptr lets Qt go on to the next factory, QScintilla's own, so a text area gets
    // the full interface whenever a tool listens.
    if (!area || QAccessible::isActive())
        return nullptr;
    return new QAccessibleWidget(area, QAccessible::EditableText);
}

class DropPlainOnesWhenToolsListen : public QAccessible::ActivationObserver {
  public:
    void accessibilityActiveChanged(bool active) override {
        if (!active)
            return;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (!qobject_cast<TextArea*>(widget))
                continue;
            // Only interfaces Qt has already cached are dropped. The next query goes through the
            // factories again, and this time plainWhileNobodyListens declines because
            // accessibility is active.
            if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
        }
    }
};

} // namespace

void UseQScintillaAccessibleOnlyForAssistiveTools() {
    // A function-local static is initialised once, so later calls install no second factory or
    // observer.
    static const bool installed = [] {
        QAccessible::installFactory(plainWhileNobodyListens);
        static DropPlainOnesWhenToolsListen observer;
        QAccessible::installActivationObserver(&observer);
        return true;
    }();
    Q_UNUSED(installed);
}

CheapEditNotices::CheapEditNotices(TextArea& area) : area_(area) {
    const long mask = area_.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
    // Nothing is taken in charge when a tool listens, or when the insert notice is already off,
    // for instance because an outer CheapEditNotices narrowed the mask. restoredMask_ then stays
    // -1.
    if (QAccessible::isActive() || !(mask & QsciScintillaBase::SC_MOD_INSERTTEXT))
        return;
    restoredMask_ = mask;
    area_.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, kEditsBeginning);
    // A paste over a selection begins a delete and then an insert, so edits_ reaches 2 and two
    // textChanged signals follow.
    counting_ = QObject::connect(&area_, &QsciScintillaBase::SCN_MODIFIED, [this](int, int type) {
        if (type & kEditsBeginning)
            ++edits_;
    });
}

CheapEditNotices::~CheapEditNotices() {
    if (restoredMask_ < 0)
        return;
    QObject::disconnect(counting_);
    area_.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                        static_cast<unsigned long>(restoredMask_));
    // These are emitted only after the full mask is back, so listeners see the text as it stands
    // at the end.
    for (int edit = 0; edit < edits_; ++edit)
        emit area_.textChanged();
}

} // namespace quirna
