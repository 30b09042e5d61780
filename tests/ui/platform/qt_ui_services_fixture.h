// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The fixture of the Qt UiServices' tests: the real text area in a main window, and the modal
// dialogs a test expects, answered in turn.

#include "ui/platform/qt_ui_services.h"
#include "ui/text_area/text_area.h"

#include <QApplication>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace quirna::test {

// Answers the modal dialogs of a test in the order they are expected, each once it shows.
class DialogScript {
  public:
    DialogScript() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    ~DialogScript() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialogs never shown"; }

    template <typename T> void then(std::function<void(T&)> drive) {
        steps_.push_back([drive](QWidget& shown) {
            auto* dialog = qobject_cast<T*>(&shown);
            if (dialog)
                drive(*dialog);
            return dialog != nullptr;
        });
    }

  private:
    void poll() {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown || !shown->isVisible())
            return;
        if (steps_.empty() || !steps_.front()(*shown)) {
            ADD_FAILURE() << "unexpected dialog " << shown->metaObject()->className();
            shown->close();
            return;
        }
        steps_.pop_front();
    }

    QTimer timer_;
    std::deque<std::function<bool(QWidget&)>> steps_;
};

class QtUiServicesTest : public ::testing::Test {
  protected:
    QtUiServicesTest() : area_(new TextArea), ui_(window_, *area_) {
        window_.setCentralWidget(area_);
        ui_.SetChangeHandler([this] { changes_.append(ui_.Text()); });
    }

    QMainWindow window_;
    TextArea* area_;
    QtUiServices ui_;
    QStringList changes_; // the text as each Change saw it
    DialogScript script_;
};

} // namespace quirna::test
