// SPDX-License-Identifier: GPL-3.0-or-later
// What each key costs on a large log in the real, offscreen text area (800x600): typing a
// character, Enter, Backspace, the caret moves, Page Up and Down, Ctrl+Home and Ctrl+End, a
// selection deleted, undo and redo. Each key is timed from the key press through the questions an
// input method asks after it (all of them, as the platform plugins ask after every update) to
// the repaint; the best of three rounds after one that fills the caches. The log is the
// benchmarks' CP932 log of 1 MB decoded, repeated to the size; the caret starts at its end.
// Every size is set against the first one given, with the goal for a composition key: at most
// 1.5 times that and at most 16 ms.
//   typing_bench [megabytes...]   (default: 1 100; e.g. typing_bench 1 1000; each size runs in a
//   child of its own)

#include "support/bench_editor.h"
#include "support/measure.h"
#include "support/repeated_log.h"
#include "ui/text_area/text_area.h"
#include "ui/text_area/text_area_load.h"

#include <QApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMainWindow>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quirna;
using namespace quirna::bench;

namespace {

struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text = "";
};

// One round leaves the text and the caret as it found them: at the end, nothing selected.
const Key kRound[] = {
    {"type a", Qt::Key_A, Qt::NoModifier, "a"},
    {"Enter", Qt::Key_Return, Qt::NoModifier, "\r"},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
    {"Left", Qt::Key_Left, Qt::NoModifier},
    {"Right", Qt::Key_Right, Qt::NoModifier},
    {"Up", Qt::Key_Up, Qt::NoModifier},
    {"Down", Qt::Key_Down, Qt::NoModifier},
    {"Home", Qt::Key_Home, Qt::NoModifier},
    {"End", Qt::Key_End, Qt::NoModifier},
    {"Page Up", Qt::Key_PageUp, Qt::NoModifier},
    {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
    {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
    {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
    {"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
    {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier},
    {"Delete", Qt::Key_Delete, Qt::NoModifier},
    {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
    {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier},
    {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
    {"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
};
constexpr int kKeys = int(std::size(kRound));

struct Figures {
    std::array<double, kKeys> seconds{};
    qint64 bytes = 0;
};

double timeKey(TextArea& area, const Key& key) {
    const Clock::time_point start = Clock::now();
    const QString text = QString::fromLatin1(key.text);
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, text);
    QCoreApplication::sendEvent(&area, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, text);
    QCoreApplication::sendEvent(&area, &release);
    QInputMethodQueryEvent questions(Qt::ImQueryAll);
    QCoreApplication::sendEvent(&area, &questions);
    QCoreApplication::processEvents();
    return secondsSince(start);
}

Figures measure(int megabytes) {
    ShownTextArea shown("typing_bench");
    TextArea* area = &shown.area();
    LoadRepeatedLog(*area, megabytes);
    area->setFocus();
    area->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QCoreApplication::processEvents();

    Figures figures;
    figures.bytes = area->textUtf8().size();
    figures.seconds.fill(1e30);
    for (int round = 0; round < 4; ++round) {
        for (int key = 0; key < kKeys; ++key) {
            const double seconds = timeKey(*area, kRound[key]);
            if (round > 0)
                figures.seconds[key] = std::min(figures.seconds[key], seconds);
        }
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::vector<int> sizes = sizesFromArguments(argc, argv, {1, 100});
    std::vector<Figures> measured;
    for (const int megabytes : sizes) {
        measured.push_back(runInChild<Figures>([&] { return measure(megabytes); },
                                               QStringLiteral("typing on %1 MB").arg(megabytes)));
    }

    std::printf("typing: ms a key, caret at the end of the log; goal: <= 1.5x the first size and "
                "<= 16 ms\n   %-10s",
                "key");
    for (std::size_t size = 0; size < sizes.size(); ++size)
        std::printf(" %7d MB", sizes[size]);
    std::printf("  %6s\n", "ratio");
    for (int key = 0; key < kKeys; ++key) {
        std::printf("   %-10s", kRound[key].name);
        for (const Figures& figures : measured)
            std::printf(" %10.3f", figures.seconds[key] * 1000);
        const double last = measured.back().seconds[key];
        const double ratio = last / measured.front().seconds[key];
        std::printf("  %6.2f %s\n", ratio, ratio <= 1.5 && last <= 0.016 ? "ok" : "MISS");
    }
    for (std::size_t size = 0; size < sizes.size(); ++size)
        std::printf("   %d MB: %lld UTF-8 bytes\n", sizes[size],
                    static_cast<long long>(measured[size].bytes));
    return 0;
}
