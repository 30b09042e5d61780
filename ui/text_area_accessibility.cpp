/*
 * Keeps QScintilla's accessible interface off text areas until an assistive tool listens. A
 * factory answers each TextArea with a plain editable-text widget while accessibility is inactive;
 * once it turns active, an observer deletes every TextArea's cached interface, so Qt asks the
 * factories again and this one declines.
 */
#include "ui/text_area_accessibility.h"

#include "ui/text_area.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

namespace quirna {

namespace {

// Asked before QScintilla's factory, since Qt asks for the most derived class first.
QAccessibleInterface* plainWhileNobodyListens(const QString&, QObject* object) {
    auto* area = qobject_cast<TextArea*>(object);
    // A null answer lets Qt go on to the next factory, QScintilla's.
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
            if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
        }
    }
};

} // namespace

void UseQScintillaAccessibleOnlyForAssistiveTools() {
    // The static initializer runs once, so repeated calls install nothing twice.
    static const bool installed = [] {
        QAccessible::installFactory(plainWhileNobodyListens);
        static DropPlainOnesWhenToolsListen observer;
        QAccessible::installActivationObserver(&observer);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace quirna
