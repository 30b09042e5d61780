// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialogs/long_work.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>

namespace quirna {

namespace {

// How often the progress dialog takes up the figures that the work reported.
constexpr std::chrono::milliseconds kRefreshInterval(100);

// The figures that cross from the worker thread to the GUI thread: atomics only, so Report
// costs two stores and the worker never touches a widget.
class SharedProgress final : public WorkProgress {
  public:
    static constexpr int kUnknownTotal = -1;

    void Report(qint64 done, qint64 total) override {
        const int percent =
            total > 0 ? int(100.0 * double(std::clamp(done, qint64(0), total)) / double(total))
                      : kUnknownTotal;
        percent_.store(percent, std::memory_order_relaxed);
    }
    bool CancelRequested() const override {
        return cancel_.load(std::memory_order_relaxed) == Cancel::Requested;
    }
    bool EndCancelling() override {
        Cancel expected = Cancel::Open;
        return cancel_.compare_exchange_strong(expected, Cancel::Closed) ||
               expected == Cancel::Closed;
    }

    // False once the work has passed its point of no return: it then runs to its end.
    bool requestCancel() {
        Cancel expected = Cancel::Open;
        return cancel_.compare_exchange_strong(expected, Cancel::Requested) ||
               expected == Cancel::Requested;
    }
    bool cancellable() const { return cancel_.load(std::memory_order_relaxed) != Cancel::Closed; }
    int percent() const { return percent_.load(std::memory_order_relaxed); }
    void markEnded() { ended_.store(true, std::memory_order_relaxed); }
    bool ended() const { return ended_.load(std::memory_order_relaxed); }

  private:
    std::atomic<int> percent_{0};
    // Open until the user asks to stop (Requested) or the work can no longer be undone (Closed).
    enum class Cancel { Open, Requested, Closed };
    std::atomic<Cancel> cancel_{Cancel::Open};
    std::atomic<bool> ended_{false};
};

// An application-wide cursor for the life of the object.
class OverrideCursor {
  public:
    explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;
};

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Keeps user input away from every window but the progress dialog while work runs. Input is
// dropped, not held back as QEventLoop::ExcludeUserInputEvents would: a key typed during a save
// must not land in the text, nor a Ctrl+O start Open, once the save has ended. A close of the
// main window is refused, as Qt refuses it for a window under a modal dialog. Paint, move,
// resize and timers go through.
class InputBlocker final : public QObject {
  public:
    explicit InputBlocker(QWidget& window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Lets input reach `dialog` and everything in it.
    void allow(QWidget* dialog) { allowed_ = dialog; }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Close && isMainWindow(receiver)) {
            event->ignore(); // an accepted close event would let the window close
            return true;
        }
        if (type == QEvent::ShortcutOverride && !isAllowed(receiver)) {
            event->accept(); // "the focus widget takes the key": no shortcut is even looked up
            return true;
        }
        if (!isUserInput(type) || isAllowed(receiver))
            return false;
        event->ignore(); // a refused drag must not tell its source that the drop was taken
        return true;
    }

  private:
    bool isMainWindow(QObject* receiver) const {
        return receiver == &window_ || (receiver && receiver == window_.windowHandle());
    }

    // Whether `receiver` is the allowed dialog, one of its children, or its native window.
    bool isAllowed(QObject* receiver) const {
        if (!allowed_ || !receiver)
            return false;
        if (receiver->isWindowType())
            return receiver == allowed_->windowHandle();
        for (QObject* object = receiver; object; object = object->parent())
            if (object == allowed_)
                return true;
        return false;
    }

    QWidget& window_;
    QPointer<QWidget> allowed_;
};

// A QProgressDialog that stays open when cancelled: キャンセル, Esc and the close button only
// raise canceled(), and the dialog goes when the work has ended.
class ProgressDialog final : public QProgressDialog {
  public:
    // The constructor that takes the cancel text makes one button and one Esc shortcut;
    // setCancelButton() afterwards would add a second Esc shortcut, which makes Esc ambiguous
    // and dead. The text is set here because Qt's own "Cancel" is translated only when a
    // Japanese Qt translation happens to be installed.
    ProgressDialog(QWidget& window, const LongWorkDisplay& display)
        : QProgressDialog(display.label, QStringLiteral("キャンセル"), 0, 100, &window) {
        setWindowTitle(display.title);
        setWindowModality(Qt::WindowModal);
        // By default reaching the maximum hides the dialog, and so does canceled(); work may
        // go on after 100% (closing, renaming) or after キャンセル until it next looks.
        setAutoReset(false);
        setAutoClose(false);
        disconnect(this, &QProgressDialog::canceled, this, nullptr);
    }

    QPushButton* cancelButton() const { return findChild<QPushButton*>(); }
    // show() alone leaves QProgressDialog's own timer to show it "again" after four seconds,
    // and setValue() to start timing anew; forceShow() marks it as shown.
    void showNow() { forceShow(); }

    void reject() override { emit canceled(); } // Esc

  protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        emit canceled();
    }
};

// The progress dialog of one long work: made and shown once the delay has passed, fed from the
// shared figures by a timer (a few updates a second however often the work reports), and gone
// with the object.
class ProgressShow {
  public:
    ProgressShow(QWidget& window, const LongWorkDisplay& display, SharedProgress& progress,
                 InputBlocker& blocker)
        : window_(window), display_(display), progress_(progress), blocker_(blocker) {
        delay_.setSingleShot(true);
        QObject::connect(&delay_, &QTimer::timeout, [this] { show(); });
        QObject::connect(&refresh_, &QTimer::timeout, [this] { refresh(); });
        delay_.start(display_.delay);
    }
    ProgressShow(const ProgressShow&) = delete;
    ProgressShow& operator=(const ProgressShow&) = delete;

  private:
    void show() {
        // A GUI thread that was held up may see the delay pass after the work has ended.
        if (progress_.ended())
            return;
        dialog_ = std::make_unique<ProgressDialog>(window_, display_);
        QObject::connect(dialog_.get(), &QProgressDialog::canceled, [this] { cancel(); });
        blocker_.allow(dialog_.get());
        refresh();
        dialog_->showNow();
        // The wait cursor over キャンセル would say that it cannot be pressed.
        busyCursor_.emplace(Qt::BusyCursor);
        refresh_.start(kRefreshInterval);
    }

    void refresh() {
        // Past its point of no return the work can no longer be stopped.
        if (!progress_.cancellable())
            disableCancel();
        const int percent = progress_.percent();
        if (percent == SharedProgress::kUnknownTotal) {
            if (dialog_->maximum() != 0)
                dialog_->setRange(0, 0); // a moving bar without a figure
            return;
        }
        if (dialog_->maximum() != 100)
            dialog_->setRange(0, 100);
        dialog_->setValue(percent);
    }

    void cancel() {
        if (progress_.CancelRequested() || !progress_.requestCancel())
            return;
        dialog_->setLabelText(QStringLiteral("キャンセルしています…"));
        disableCancel();
    }

    void disableCancel() {
        if (QPushButton* button = dialog_->cancelButton())
            button->setEnabled(false);
    }

    QWidget& window_;
    const LongWorkDisplay& display_;
    SharedProgress& progress_;
    InputBlocker& blocker_;
    QTimer delay_;
    QTimer refresh_;
    std::optional<OverrideCursor> busyCursor_; // declared before the dialog: restored after it
    std::unique_ptr<ProgressDialog> dialog_;
};

// The worker thread. QThread::create rather than std::thread: its finished() signal ends the
// GUI thread's wait without a hand-made wake-up. Rather than QtConcurrent: a thread of its own
// cannot queue behind other jobs in the global pool (whose size is the number of cores), and
// Qt Concurrent would be one more module to link.
class Worker {
  public:
    Worker(const std::function<void(WorkProgress&)>& work, SharedProgress& progress)
        : progress_(progress), thread_(QThread::create([this, &work] {
              try {
                  work(progress_);
              } catch (...) {
                  // Thrown out of the thread's function it would end the program.
                  failure_ = std::current_exception();
              }
              progress_.markEnded();
          })) {
        thread_->setObjectName(QStringLiteral("QUIRNA long work"));
    }
    ~Worker() { join(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    QThread& thread() { return *thread_; }

    // Waits for the work to end, first asking it to stop if it still runs: the GUI thread's
    // wait ended early (QCoreApplication::exit() ends every event loop) or was left by an
    // exception. Destroying a running QThread would end the program.
    void join() {
        if (thread_->isRunning())
            progress_.requestCancel();
        thread_->wait();
    }

    void rethrowFailure() const {
        if (failure_)
            std::rethrow_exception(failure_);
    }

  private:
    SharedProgress& progress_;
    std::exception_ptr failure_; // written by the worker, read after join()
    std::unique_ptr<QThread> thread_;
};

} // namespace

void RunOffGuiThread(QWidget& window, const LongWorkDisplay& display,
                     const std::function<void(WorkProgress&)>& work) {
    static bool waiting = false; // read and written on the GUI thread only
    if (QThread::currentThread() != QCoreApplication::instance()->thread() || waiting) {
        SharedProgress neverCancelled;
        work(neverCancelled);
        return;
    }
    const QScopedValueRollback<bool> nested(waiting, true);
    const OverrideCursor waitCursor(Qt::WaitCursor);

    SharedProgress progress;
    Worker worker(work, progress);
    {
        InputBlocker blocker(window);
        ProgressShow show(window, display, progress, blocker);
        QEventLoop loop;
        QObject::connect(&worker.thread(), &QThread::finished, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        worker.thread().start();
        loop.exec();
        worker.join();
    } // the dialog is gone and input flows again before a failure reaches the command
    worker.rethrowFailure();
}

} // namespace quirna
