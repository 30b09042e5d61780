// SPDX-License-Identifier: GPL-3.0-or-later
// Long work on the real widgets: it runs on another thread, shows its progress dialog only when
// it lasts, stops when asked, and whatever it throws comes out on the GUI thread.

#include "support/fake_ui_services.h"
#include "support/qt_printers.h"
#include "ui/platform/qt_ui_services.h"

#include "core/platform/failure.h"
#include "ui/text_area/text_area.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>

namespace quirna {
namespace {

using namespace std::chrono_literals;

// The label each work passes in; the cancel test checks it is the dialog's label text.
const QString kLabel = QStringLiteral("保存しています…");

// Waits on the worker thread until `condition` holds; gives up after ten seconds, so that a
// failing test ends instead of hanging.
bool WaitOnWorker(const std::function<bool()>& condition) {
    // The deadline is measured from the first check, not from each wait.
    const QDeadlineTimer deadline(10s);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Polls each millisecond, leaving the GUI thread free to run the driver that changes
        // `condition`.
        QThread::msleep(1);
    }
    return true;
}

// Runs `driver` on the GUI thread while the next long work waits for its end.
void DuringWork(std::function<void()> driver) {
    // A zero timer fires only once an event loop runs. The tests post the driver before calling
    // RunLongWork, so RunLongWork has to process events while it waits for the work.
    QTimer::singleShot(0, std::move(driver));
}

QProgressDialog* VisibleProgressDialog(QWidget& window) {
    auto* dialog = window.findChild<QProgressDialog*>();
    // Returns null while the dialog is missing or hidden, so a qWaitFor on it keeps polling until
    // it is really shown.
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Counts the progress dialogs that were shown while it lived.
class ShownDialogs : public QObject {
  public:
    // The filter sits on the whole application, so it sees the Show event of a dialog however that
    // dialog is parented.
    ShownDialogs() { qApp->installEventFilter(this); }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(receiver))
            ++count;
        // Only counts; returning false lets every event reach its receiver unchanged.
        return false;
    }
};

class LongWorkTest : public ::testing::Test {
  protected:
    // window_ and area_ are declared before ui_, so both exist when ui_ is built from them.
    // setCentralWidget gives the window ownership of area_.
    LongWorkTest() : area_(new TextArea), ui_(window_, *area_) {
        window_.setCentralWidget(area_);
        window_.show();
    }

    QMainWindow window_;
    TextArea* area_;
    QtUiServices ui_;
};

TEST_F(LongWorkTest, ShortWorkRunsOnAnotherThreadWithoutDialog) {
    ShownDialogs shown;
    QThread* ranOn = nullptr;
    int result = 0;
    // No delay is set here, so the quick work ends before a dialog would appear.
    ui_.RunLongWork(kLabel, [&](WorkProgress& progress) {
        ranOn = QThread::currentThread();
        progress.Report(1, 2);
        result = 42;
    });
    // Checked straight after the call: RunLongWork returns only once the work has ended.
    EXPECT_EQ(result, 42);
    EXPECT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(shown.count, 0);
    // The busy cursor set during the work is gone afterwards.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

enum class CancelBy { Button, Escape, CloseButton };

class LongWorkCancelTest : public LongWorkTest, public ::testing::WithParamInterface<CancelBy> {};

TEST_P(LongWorkCancelTest, DialogShowsProgressAndCancelStopsTheWork) {
    // A short delay, so the dialog comes up while the work is still waiting on the driver's
    // stages.
    ui_.setLongWorkDialogDelay(20ms);
    std::atomic<int> stage = 0; // the driver's steps; kGiveUp ends the work at once
    constexpr int kGiveUp = 99;
    std::atomic<bool> sawCancel = false;
    DuringWork([&] {
        QProgressDialog* dialog = nullptr;
        // Setting kGiveUp satisfies each wait in the work below, so a failed check still lets
        // RunLongWork return instead of hanging until the deadline.
        if (!QTest::qWaitFor([&] { return (dialog = VisibleProgressDialog(window_)); }, 10000)) {
            ADD_FAILURE() << "no progress dialog";
            stage = kGiveUp;
            return;
        }
        EXPECT_EQ(dialog->labelText(), kLabel);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("QUIRNA"));
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        auto* button = dialog->findChild<QPushButton*>();
        if (!button) {
            ADD_FAILURE() << "no button";
            stage = kGiveUp;
            return;
        }
        EXPECT_EQ(button->text(), QStringLiteral("キャンセル"));
        // A report of 25 of 100 shows as 25 on the dialog.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->value() == 25; }, 10000));
        stage = 1; // figures past 32 bits
        // 3'000'000'000 of 4'000'000'000 must show 75. This holds only if the ratio is worked out
        // without squeezing the figures into int.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->value() == 75; }, 10000));

        switch (GetParam()) {
        case CancelBy::Button:
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        case CancelBy::Escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case CancelBy::CloseButton:
            // close() returns false: the dialog stays open and the close is taken as a cancel
            // request.
            EXPECT_FALSE(dialog->close());
            break;
        }
        // The dialog stays until the work has seen the request and ended.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sawCancel.load(); }, 10000));
        // The dialog is still up, labelled as cancelling and with its button disabled, because the
        // work is held until stage 2.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->labelText(), QStringLiteral("キャンセルしています…"));
        EXPECT_FALSE(button->isEnabled());
        stage = 2;
    });

    try {
        ui_.RunLongWork(kLabel, [&](WorkProgress& progress) {
            progress.Report(25, 100);
            WaitOnWorker([&] { return stage >= 1; });
            progress.Report(3'000'000'000, 4'000'000'000);
            WaitOnWorker([&] { return progress.CancelRequested() || stage == kGiveUp; });
            sawCancel = progress.CancelRequested();
            WaitOnWorker([&] { return stage >= 2; });
            // Throws a Failure numbered kCancelled, which the catch below must receive on the
            // calling thread.
            progress.ThrowIfCancelled();
        });
        ADD_FAILURE() << "the cancelled work ended normally";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), Failure::kCancelled);
    }
    // After the work the dialog is destroyed, not just hidden.
    EXPECT_EQ(window_.findChild<QProgressDialog*>(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Runs the cancel test once for each of the three ways to cancel.
INSTANTIATE_TEST_SUITE_P(Ways, LongWorkCancelTest,
                         ::testing::Values(CancelBy::Button, CancelBy::Escape,
                                           CancelBy::CloseButton));

// Past its point of no return the work can no longer be stopped: キャンセル is disabled, a press
// does nothing and the work ends normally. A cancel asked before that point stops it there.
TEST_F(LongWorkTest, PointOfNoReturnEndsCancelling) {
    // No delay, so the dialog shows at once.
    ui_.setLongWorkDialogDelay(0ms);
    std::atomic<bool> pastPoint = false;
    std::atomic<bool> pressed = false;
    DuringWork([&] {
        QProgressDialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return pastPoint && (dialog = VisibleProgressDialog(window_)); }, 10000));
        auto* button = dialog ? dialog->findChild<QPushButton*>() : nullptr;
        if (button) {
            // Passing the point of no return disables キャンセル.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !button->isEnabled(); }, 10000));
            QTest::keyClick(dialog, Qt::Key_Escape);
            // The label is unchanged, so the Escape press did not start a cancel.
            EXPECT_EQ(dialog->labelText(), kLabel);
        }
        pressed = true;
    });
    bool cancelledLate = true;
    ui_.RunLongWork(kLabel, [&](WorkProgress& progress) {
        progress.PassPointOfNoReturn();
        pastPoint = true;
        // Holds the work until the driver has pressed Escape, so the check that follows sees the
        // press.
        WaitOnWorker([&] { return pressed.load(); });
        cancelledLate = progress.CancelRequested();
    });
    EXPECT_FALSE(cancelledLate);

    // With cancelLongWorkAfter 0 the fake has a cancel pending from the start, so reaching the
    // point throws a Failure.
    test::FakeUiServices fake;
    fake.cancelLongWorkAfter = 0;
    EXPECT_THROW(fake.RunLongWork(kLabel, [](WorkProgress& p) { p.PassPointOfNoReturn(); }),
                 Failure);
}

TEST_F(LongWorkTest, UnknownTotalShowsAMovingBar) {
    ui_.setLongWorkDialogDelay(0ms);
    std::atomic<bool> seen = false;
    DuringWork([&] {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QProgressDialog* dialog = VisibleProgressDialog(window_);
                // A maximum of 0 makes QProgressDialog show a busy bar. A report with total 0 (5
                // of 0) must lead to it.
                return dialog && dialog->maximum() == 0;
            },
            10000));
        seen = true;
    });
    ui_.RunLongWork(kLabel, [&](WorkProgress& progress) {
        progress.Report(5, 0);
        // Keeps the work alive until the driver has seen the moving bar.
        WaitOnWorker([&] { return seen.load(); });
    });
}

// Catches what RunLongWork rethrew.
std::exception_ptr ThrownThrough(UiServices& ui, const std::function<void()>& thrower) {
    try {
        ui.RunLongWork(kLabel, [&](WorkProgress&) { thrower(); });
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST_F(LongWorkTest, WhatTheWorkThrowsComesOutOfRunLongWork) {
    try {
        // Rethrows what RunLongWork let out, so each catch clause can check its type and contents.
        std::rethrow_exception(ThrownThrough(ui_, [] {
            throw Failure(Failure::kDiskFull, QStringLiteral("ディスクの空き容量が足りません。"));
        }));
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), Failure::kDiskFull);
        EXPECT_EQ(failure.description(), QStringLiteral("ディスクの空き容量が足りません。"));
    } catch (...) {
        ADD_FAILURE() << "not the Failure";
    }
    // Exceptions that are not Failure, even a plain int, come out with their type unchanged.
    EXPECT_THROW(std::rethrow_exception(ThrownThrough(ui_, [] { throw std::bad_alloc(); })),
                 std::bad_alloc);
    EXPECT_THROW(std::rethrow_exception(ThrownThrough(ui_, [] { throw 7; })), int);
    // Each of the three throws still took the busy cursor down.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LongWorkTest, WorkStartedFromInsideWorkRunsInline) {
    QThread* outer = nullptr;
    QThread* inner = nullptr;
    ui_.RunLongWork(kLabel, [&](WorkProgress&) {
        outer = QThread::currentThread();
        // A RunLongWork called from within work does not start another thread.
        ui_.RunLongWork(kLabel, [&](WorkProgress&) { inner = QThread::currentThread(); });
    });
    EXPECT_NE(outer, QThread::currentThread());
    // The inner work ran on the outer work's thread, inline.
    EXPECT_EQ(inner, outer);
}

// The scripted double: inline work whose cancel comes after a scripted number of reports.
TEST(FakeLongWork, CancelsAfterTheScriptedReports) {
    struct Case {
        int cancelAfter;
        int reportsDone; // reports made before the work stopped; 3 = all
    };
    // -1 never cancels, so all 3 reports are made. 0 cancels at the first ThrowIfCancelled, so
    // reports stays 0. 2 lets reports 0 and 1 through, then the check at reports == 2 throws,
    // leaving 2.
    for (const Case c : {Case{-1, 3}, Case{0, 0}, Case{2, 2}}) {
        SCOPED_TRACE(c.cancelAfter);
        test::FakeUiServices fake;
        fake.cancelLongWorkAfter = c.cancelAfter;
        int reports = 0;
        try {
            fake.RunLongWork(kLabel, [&](WorkProgress& progress) {
                for (; reports < 3; ++reports) {
                    progress.ThrowIfCancelled();
                    progress.Report(reports, 3);
                }
            });
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), Failure::kCancelled);
        }
        EXPECT_EQ(reports, c.reportsDone);
        // The fake records each call by name and each label it was given.
        EXPECT_EQ(fake.calls, QStringList{QStringLiteral("RunLongWork")});
        EXPECT_EQ(fake.longWorkLabels, QStringList{kLabel});
    }
}

} // namespace
} // namespace quirna
