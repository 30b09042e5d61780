// SPDX-License-Identifier: GPL-3.0-or-later
// The main window while a command works: long work leaves it painting and movable but deaf to
// keys, clicks, drops, accelerators and its close, and the dispatch runs one command at a time.

#include "ui/main_window/frm_main_fixture.h"

#include "support/fake_ui_services.h"
#include "ui/platform/qt_ui_services.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QMimeData>
#include <QThread>
#include <QToolBar>
#include <QWindow>

#include <atomic>

namespace quirna::test {
namespace {

using namespace std::chrono_literals;

// Counts the events of some types that reach one widget.
class EventCounter : public QObject {
  public:
    EventCounter(QWidget& widget, QList<QEvent::Type> types) : types_(std::move(types)) {
        widget.installEventFilter(this);
    }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (types_.contains(event->type()))
            ++count;
        return false;
    }

  private:
    QList<QEvent::Type> types_;
};

// Sends a drag of `text` over `widget` and drops it; true if the widget took the drop.
bool DropText(QWidget& widget, const QString& text) {
    QMimeData mime;
    mime.setText(text);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    return enter.isAccepted() || drop.isAccepted();
}

// An unchanged, empty document: each way in below would leave a trace if it got through (a
// text, a dialog, a closed window).
TEST(BusyWindow, TakesNoInputAndStaysOpenButPaintsAndMovesWhileWorkRuns) {
    RealWindow real;
    real.showWithFocusInText();
    QGuiApplication::clipboard()->setText(QStringLiteral("CLIP"));
    // Long work of the window's own kind: a second set of services on its widgets.
    QtUiServices services(*real.window, real.text());
    services.setLongWorkDialogDelay(1h); // no progress dialog here: the answers would reject it
    ModalAnswers answers;                // a command that slipped through and asked would hang
    QWidget& viewport = *real.text().viewport();
    EventCounter input(viewport, {QEvent::KeyPress, QEvent::MouseButtonPress, QEvent::Wheel,
                                  QEvent::DragEnter, QEvent::Drop});
    EventCounter paints(viewport, {QEvent::Paint});
    std::atomic<bool> driven = false;

    QTimer::singleShot(0, [&] {
        EXPECT_FALSE(real.window->close()); // first: an unchanged document would just close
        EXPECT_FALSE(real.window->windowHandle()->close()); // the window manager's close
        EXPECT_TRUE(real.window->isVisible());

        QTest::keyClicks(&real.text(), QStringLiteral("xyz"));
        QTest::mouseClick(&viewport, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(DropText(viewport, QStringLiteral("dropped")));
        QTest::keyClick(&real.text(), Qt::Key_P, Qt::ControlModifier); // Paste
        QTest::keyClick(&real.text(), Qt::Key_O, Qt::ControlModifier); // Open: its file dialog
        QTest::keyClick(&real.text(), Qt::Key_F, Qt::AltModifier);     // the File menu
        QAction* open = real.window->tb_Menubar()->actions().value(1);
        QTest::mouseClick(real.window->tb_Menubar()->widgetForAction(open), Qt::LeftButton);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

        const int painted = paints.count;
        viewport.update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > painted; }, 10000));
        const QPoint to = real.window->pos() + QPoint(10, 10);
        real.window->move(to);
        EXPECT_TRUE(QTest::qWaitFor([&] { return real.window->pos() == to; }, 10000));
        driven = true;
    });
    services.RunLongWork(QStringLiteral("保存しています…"), [&](WorkProgress&) {
        const QDeadlineTimer deadline(10s);
        while (!driven && !deadline.hasExpired())
            QThread::msleep(1);
    });

    EXPECT_TRUE(driven);
    EXPECT_EQ(input.count, 0);
    EXPECT_EQ(real.text().wholeText(), QString());
    EXPECT_EQ(answers.unexpected, 0) << answers.dialogClasses.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(real.window->isVisible());
    EXPECT_FALSE(QFile::exists(real.settingsPath())) << "the unload step ran";
    // Once the work has ended, input flows again.
    QTest::keyClicks(&real.text(), QStringLiteral("d"));
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("d"));
}

TEST(BusyWindow, ACommandArrivingWhileOneRunsDoesNothing) {
    QTemporaryDir dir;
    FakeUiServices fake;
    fake.programFolder = dir.path();
    frm_Main::Setup setup;
    setup.services = &fake;
    frm_Main window(setup);
    fake.PresetText(QStringLiteral("b\r\na"));
    bool closed = true;
    // The folder chooser's command waits in its dialog's event loop, where these arrive.
    fake.onModalWindow = [&](QDialog&) {
        window.mnu_quirna_sub_Click(0);
        window.tb_Menubar_ButtonClick(QStringLiteral("tb_Reverse"));
        closed = window.close();
    };
    window.mnu_extra_sub_Click(1);
    EXPECT_EQ(fake.modalWindowsShown, 1);
    EXPECT_EQ(fake.text, QStringLiteral("b\r\na"));
    EXPECT_FALSE(closed);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("QUIRNA.INI")))) << "unload step ran";

    window.mnu_quirna_sub_Click(0); // once it has ended, commands run again
    EXPECT_EQ(fake.text, QStringLiteral("a\r\nb\r\n"));
}

} // namespace
} // namespace quirna::test
