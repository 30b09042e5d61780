// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ui_services.h"

#include <chrono>
#include <functional>

class QWidget;

namespace quirna {

// What the progress dialog of long work shows, and when.
struct LongWorkDisplay {
    QString title; // the dialog's window title
    QString label; // what the work does, e.g. "保存しています…"
    // Work that ends sooner shows no dialog at all.
    std::chrono::milliseconds delay = std::chrono::milliseconds(500);
};

// Runs `work` on a thread of its own and returns when it has ended, rethrowing on this (the GUI)
// thread whatever it threw. Meanwhile this thread waits in a local event loop: every window
// repaints and can be moved, but user input reaches only the progress dialog, and a close of
// `window` is refused, so no command can start and the text cannot change. After the display's
// delay a progress dialog, modal to `window`, shows the label, the percentage last reported and
// キャンセル; キャンセル, Esc or the dialog's close button make CancelRequested() true and the
// dialog stays, saying "キャンセルしています…", until the work has ended.
//
// Work started from inside other work (from the worker thread, or from this thread while it
// waits) runs at once on the calling thread, never cancelled.
void RunOffGuiThread(QWidget& window, const LongWorkDisplay& display,
                     const std::function<void(WorkProgress&)>& work);

} // namespace quirna
