// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/command_guard.h"

#include "core/platform/failure.h"

#include <QScopedValueRollback>

#include <exception>
#include <new>

namespace quirna {

namespace {

// Any exception from showing the message is swallowed, so RunCommand itself never lets one escape
// to the event loop.
void tell(UiServices& ui, const QString& text) {
    try {
        ui.ShowMessage(text, msg::kOkOnly);
    } catch (...) {
        // Nothing is left to report with; the window goes on.
    }
}

} // namespace

void RunCommand(UiServices& ui, const std::function<void()>& command) {
    // The catch order matters: Failure first, then bad_alloc before std::exception (which it
    // derives from), then anything else.
    try {
        command();
    } catch (const Failure& failure) {
        // A user stop shows nothing.
        if (!failure.isUserStop())
            tell(ui, failure.description());
    } catch (const std::bad_alloc&) {
        tell(ui, QStringLiteral("メモリが足りないため、処理を中止しました。"));
    } catch (const std::exception& error) {
        tell(ui, QStringLiteral("処理中にエラーが発生したため、処理を中止しました。\n\n") +
                     QString::fromLocal8Bit(error.what()));
    } catch (...) {
        tell(ui, QStringLiteral("処理中に予期しないエラーが発生したため、処理を中止しました。"));
    }
}

bool CommandGate::Run(UiServices& ui, const std::function<void()>& command) {
    if (running_)
        return false;
    // The rollback sets running_ back to false when Run leaves, so the next command can run.
    const QScopedValueRollback<bool> running(running_, true);
    RunCommand(ui, command);
    return true;
}

} // namespace quirna
