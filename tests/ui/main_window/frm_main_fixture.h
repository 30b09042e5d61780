// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the frm_Main tests on real widgets: a window on a temporary program folder
// and answers for the modal dialogs that its commands open.

#include "ui/main_window/frm_main.h"
#include "ui/text_area/text_area.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace quirna::test {

// What a message box showed.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
};

// Answers the modal dialogs that open while it lives, in order, one action each. A dialog
// that opens when no action is left is rejected and counted, so a test never hangs on it.
class ModalAnswers {
  public:
    using Action = std::function<void(QWidget&)>;

    ModalAnswers() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    void then(Action action) { actions_.push_back(std::move(action)); }

    // Presses a button of the next message box, noting what it showed.
    void thenPress(QMessageBox::StandardButton button) {
        then([this, button](QWidget& widget) {
            auto* box = qobject_cast<QMessageBox*>(&widget);
            if (!box) {
                ADD_FAILURE() << "expected a message box, got " << widget.metaObject()->className();
                closeModal(widget);
                return;
            }
            boxes.push_back(
                {box->windowTitle(), box->text(), box->icon(), int(box->buttons().size())});
            if (QAbstractButton* pressed = box->button(button))
                pressed->click();
            else {
                ADD_FAILURE() << "message box without the expected button: "
                              << box->text().toStdString();
                closeModal(widget);
            }
        });
    }
    void thenReject() {
        then([](QWidget& widget) { closeModal(widget); });
    }
    // Saves through the next file dialog under `path`.
    void thenSaveAs(const QString& path) {
        then([path](QWidget& widget) {
            auto* dialog = qobject_cast<QFileDialog*>(&widget);
            ASSERT_NE(dialog, nullptr) << widget.metaObject()->className();
            // Typed into the name field: selectFile() leaves that field alone while it has the
            // focus.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(path);
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
        });
    }

    std::vector<SeenBox> boxes;
    QStringList dialogClasses; // every modal dialog that opened, in order
    int unexpected = 0;
    bool done() const { return actions_.empty(); }

  private:
    static void closeModal(QWidget& widget) {
        if (auto* dialog = qobject_cast<QDialog*>(&widget))
            dialog->reject();
        else
            widget.close();
    }

    void poll() {
        if (acting_) // an action that waits for its dialog must not see it as a new one
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        dialogClasses << QString::fromLatin1(modal->metaObject()->className());
        if (actions_.empty()) {
            ++unexpected;
            closeModal(*modal);
            return;
        }
        Action action = std::move(actions_.front());
        actions_.pop_front();
        acting_ = true;
        action(*modal);
        acting_ = false;
    }

    QTimer timer_;
    std::deque<Action> actions_;
    bool acting_ = false;
};

// The real window with its Qt services, on a temporary program folder; Exit only counts.
class RealWindow {
  public:
    explicit RealWindow(const QString& programFolder = {}) {
        frm_Main::Setup setup;
        setup.programFolder = programFolder.isEmpty() ? dir.path() : programFolder;
        setup.exitAction = [this] { ++exits; };
        window = std::make_unique<frm_Main>(setup);
    }

    // Shows the window, makes it active and puts the keyboard focus in the text area.
    void showWithFocusInText() {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        text().setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(text().hasFocus());
    }

    TextArea& text() { return *window->txtEdit(); }
    QString settingsPath() const { return dir.filePath(QStringLiteral("QUIRNA.INI")); }

    QTemporaryDir dir;
    int exits = 0;
    std::unique_ptr<frm_Main> window;
};

// How a test answers the unsaved-changes prompt (None: the prompt must not come).
enum class PromptAnswer { None, Cancel, No, YesThenCancelSaveAs, YesThenSaveAs };

// Scripts `answer` for the prompt; Yes saves under `savedAs`.
inline void AnswerUnsavedPrompt(ModalAnswers& answers, PromptAnswer answer,
                                const QString& savedAs) {
    switch (answer) {
    case PromptAnswer::None:
        return;
    case PromptAnswer::Cancel:
        return answers.thenPress(QMessageBox::Cancel);
    case PromptAnswer::No:
        return answers.thenPress(QMessageBox::No);
    case PromptAnswer::YesThenCancelSaveAs:
        answers.thenPress(QMessageBox::Yes);
        return answers.thenReject();
    case PromptAnswer::YesThenSaveAs:
        answers.thenPress(QMessageBox::Yes);
        return answers.thenSaveAs(savedAs);
    }
}

// Clicks the toolbar button whose key is `key` (tb_Save, tb_Reverse...) with the mouse.
inline void ClickToolbarButton(frm_Main& window, const QString& key) {
    for (QAction* action : window.tb_Menubar()->actions()) {
        if (action->data().toString() != key)
            continue;
        QWidget* button = window.tb_Menubar()->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    ADD_FAILURE() << "no toolbar button " << key.toStdString();
}

// The menu at `menuPosition` of the window's menu bar.
inline QMenu* MenuAt(frm_Main& window, int menuPosition) {
    const QList<QAction*> titles = window.menuBar()->actions();
    if (menuPosition >= titles.size())
        return nullptr;
    return titles[menuPosition]->menu();
}

// The item of that menu whose index (data) is `index`.
inline QAction* MenuItem(frm_Main& window, int menuPosition, qint16 index) {
    QMenu* menu = MenuAt(window, menuPosition);
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().value<qint16>() == index)
            return action;
    return nullptr;
}

} // namespace quirna::test
