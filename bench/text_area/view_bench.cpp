// SPDX-License-Identifier: GPL-3.0-or-later
// What the view menu costs on a large log in the real, offscreen text area (800x600): Page Down,
// a caret move and a typed key with the line numbers off and on, each from the key press to the
// repaint, and a zoom step (in and out again, with and without line numbers) to its repaint; and
// one write of the view settings file, which a change costs a little later. The best of three
// rounds after one that fills the caches. The log is the benchmarks' CP932 log of 1 MB decoded,
// repeated to the size; the caret starts in its middle. Goal: each at most 16 ms.
//   view_bench [megabytes]   (default: 1000)

#include "document/settings/view_settings.h"
#include "support/bench_editor.h"
#include "support/measure.h"
#include "support/repeated_log.h"
#include "ui/text_area/line_number_margin.h"
#include "ui/text_area/text_appearance.h"
#include "ui/text_area/text_area.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quirna;
using namespace quirna::bench;

namespace {

struct Step {
    const char* name;
    std::function<void(TextArea&, TextAppearance&)> run;
};

void key(TextArea& area, Qt::Key which, const char* text = "") {
    QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(&area, &press);
    QKeyEvent release(QEvent::KeyRelease, which, Qt::NoModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(&area, &release);
}

// One round leaves the text, the caret's line and the zoom as it found them.
const Step kSteps[] = {
    {"Page Down", [](TextArea& area, TextAppearance&) { key(area, Qt::Key_PageDown); }},
    {"Page Up", [](TextArea& area, TextAppearance&) { key(area, Qt::Key_PageUp); }},
    {"Down", [](TextArea& area, TextAppearance&) { key(area, Qt::Key_Down); }},
    {"Up", [](TextArea& area, TextAppearance&) { key(area, Qt::Key_Up); }},
    {"type a", [](TextArea& area, TextAppearance&) { key(area, Qt::Key_A, "a"); }},
    {"Backspace", [](TextArea& area, TextAppearance&) { key(area, Qt::Key_Backspace); }},
    {"zoom in", [](TextArea&, TextAppearance& look) { look.zoomIn(); }},
    {"zoom out", [](TextArea&, TextAppearance& look) { look.zoomOut(); }},
};
constexpr int kStepCount = int(std::size(kSteps));

struct Figures {
    std::array<double, kStepCount> off{};
    std::array<double, kStepCount> on{};
    int marginWidth = 0;
    qint64 lines = 0;
    double settingsWrite = 0;
};

double timeStep(TextArea& area, TextAppearance& look, const Step& step) {
    const Clock::time_point start = Clock::now();
    step.run(area, look);
    area.viewport()->repaint();
    QCoreApplication::processEvents();
    return secondsSince(start);
}

void measureRounds(TextArea& area, TextAppearance& look, std::array<double, kStepCount>& best) {
    best.fill(1e30);
    for (int round = 0; round < 4; ++round)
        for (int step = 0; step < kStepCount; ++step) {
            const double seconds = timeStep(area, look, kSteps[step]);
            if (round > 0)
                best[step] = std::min(best[step], seconds);
        }
}

Figures measure(int megabytes) {
    ShownTextArea shown("view_bench");
    TextArea& area = shown.area();
    auto* margin = new LineNumberMargin(area);
    auto* look = new TextAppearance(area);
    QObject::connect(look, &TextAppearance::changed, margin, &LineNumberMargin::restyle);
    LoadRepeatedLog(area, megabytes);
    area.setFocus();
    const long middle = area.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) / 2;
    area.SendScintilla(QsciScintillaBase::SCI_GOTOLINE, static_cast<unsigned long>(middle));
    QCoreApplication::processEvents();

    Figures figures;
    figures.lines = area.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    measureRounds(area, *look, figures.off);
    margin->setShown(true);
    figures.marginWidth = margin->width();
    measureRounds(area, *look, figures.on);

    QTemporaryDir folder;
    ViewSettings settings;
    settings.lineNumbers = true;
    for (int i = 0; i < 10; ++i)
        settings.recentFiles << folder.filePath(QStringLiteral("ログ%1.txt").arg(i));
    const QString path = folder.filePath(kViewSettingsFileName);
    double write = 1e30;
    for (int i = 0; i < 5; ++i) {
        const Clock::time_point start = Clock::now();
        WriteViewSettings(path, settings);
        write = std::min(write, secondsSince(start));
    }
    figures.settingsWrite = write;
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int megabytes = sizesFromArguments(argc, argv, {1000}).front();
    const Figures figures = runInChild<Figures>([&] { return measure(megabytes); },
                                                QStringLiteral("the view on %1 MB").arg(megabytes));
    std::printf("view: ms a step on %d MB (%lld lines), caret in the middle; goal: <= 16 ms\n",
                megabytes, static_cast<long long>(figures.lines));
    std::printf("   %-10s %10s %10s\n", "step", "numbers off", "numbers on");
    for (int step = 0; step < kStepCount; ++step) {
        const double worst = std::max(figures.off[step], figures.on[step]);
        std::printf("   %-10s %10.3f %10.3f  %s\n", kSteps[step].name, figures.off[step] * 1000,
                    figures.on[step] * 1000, worst <= 0.016 ? "ok" : "MISS");
    }
    std::printf("   margin %d px wide; writing the view settings file: %.3f ms (after a change, "
                "off the step)\n",
                figures.marginWidth, figures.settingsWrite * 1000);
    return 0;
}
