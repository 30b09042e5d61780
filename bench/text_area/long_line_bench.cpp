// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window freezes on logs with extremely long lines: the text area (offscreen,
// 800x600) is given, through its loader, a log of ordinary lines with one line of N MB on the
// first page, and a text of N MB without any line end. For each it times the load (its commit
// puts the caret at the start, which lays out the caret's line), the first paint, a scroll by
// one line, a move of the caret to the end of the text and back to the top, each with the
// paint that follows, then keys typed on the short line below the long one (a character, and a
// Backspace that takes it back) and an Enter with its Backspace on the line above it, each key
// timed from its press to the paint of what it changed, and prints the peak memory.
//   long_line_bench [megabytes...]   (default: 1 10; each size runs in a child of its own)

#include "core/encoding/text_encoding.h"
#include "support/bench_editor.h"
#include "support/log_generator.h"
#include "support/measure.h"
#include "ui/text_area/text_area.h"
#include "ui/text_area/text_area_load.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quirna;
using namespace quirna::bench;

namespace {

struct Figures {
    double load = 0, firstPaint = 0, scrollLine = 0, caretToEnd = 0, backToTop = 0;
    double typeBelow = 0, enterAbove = 0; // the slowest key of each
    long peakKb = 0;
    qint64 bytes = 0;
};

// Ordinary log text of about `bytes` UTF-8 bytes; without line ends when `oneLine`.
QByteArray logText(qsizetype bytes, bool oneLine) {
    QByteArray text =
        decodeText(GenerateCp932Log(bytes * 2 / 3), TextEncoding::Cp932).toUtf8().left(bytes);
    if (oneLine)
        text.replace("\r\n", " | ");
    return text;
}

// Ten short lines, one line of `megabytes` MB, then 4000 short lines: the long line shows on
// the first page.
constexpr qsizetype kHeadBytes = 10 * 60;
QByteArray logWithLongLine(int megabytes) {
    return logText(kHeadBytes, false) + logText(qsizetype(megabytes) << 20, true) + "\r\n" +
           logText(4000 * 60, false);
}

template <typename F> double timed(TextArea& area, F&& step) {
    const Clock::time_point start = Clock::now();
    step();
    area.viewport()->repaint();
    QCoreApplication::processEvents();
    return secondsSince(start);
}

// A key as the keyboard gives it, with whatever it repaints.
double timedKey(TextArea& area, Qt::Key key, const QString& text) {
    const Clock::time_point start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&area, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&area, &release);
    QCoreApplication::processEvents();
    return secondsSince(start);
}

// The slowest of three rounds of `key` and a Backspace with the caret at the start of `line`; the
// first page stays in view.
double slowestKeyOnLine(TextArea& area, long line, Qt::Key key, const QString& text) {
    area.SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION,
                       static_cast<unsigned long>(
                           area.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line)));
    area.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 0UL);
    area.viewport()->repaint();
    QCoreApplication::processEvents();
    double slowest = 0;
    for (int round = 0; round < 3; ++round) {
        slowest = std::max(slowest, timedKey(area, key, text));
        slowest = std::max(slowest, timedKey(area, Qt::Key_Backspace, QString()));
    }
    return slowest;
}

Figures measure(const QByteArray& text) {
    ShownTextArea shown("long_line_bench");
    TextArea* area = &shown.area();

    Figures figures;
    figures.bytes = text.size();
    resetPeak();
    Clock::time_point start = Clock::now();
    {
        std::unique_ptr<TextAreaLoad> load = area->beginLoad(text.size());
        load->append(text);
        load->commit();
    }
    figures.load = secondsSince(start);
    figures.firstPaint = timed(*area, [] {});
    // One line down, the long line still on the page: a whole repaint.
    figures.scrollLine =
        timed(*area, [area] { area->SendScintilla(QsciScintillaBase::SCI_LINESCROLL, 0UL, 1L); });
    figures.caretToEnd =
        timed(*area, [area] { area->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND); });
    figures.backToTop =
        timed(*area, [area] { area->SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART); });
    // A text without line ends has no other line to type on.
    const long longLine = area->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                              static_cast<unsigned long>(kHeadBytes));
    if (area->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) > longLine + 1 && longLine > 0) {
        area->setFocus();
        figures.typeBelow = slowestKeyOnLine(*area, longLine + 1, Qt::Key_A, QStringLiteral("a"));
        figures.enterAbove =
            slowestKeyOnLine(*area, longLine - 1, Qt::Key_Return, QStringLiteral("\r"));
    }
    figures.peakKb = statusKb("VmHWM");
    return figures;
}

void print(const char* what, int megabytes, const Figures& f) {
    std::printf("%4d MB %-20s load %6.2f s  first paint %6.2f s  scroll a line %6.2f s  "
                "caret to end %6.2f s  back to top %6.2f s  key below %6.1f ms  Enter above "
                "%6.1f ms  peak %5ld MB\n",
                megabytes, what, f.load, f.firstPaint, f.scrollLine, f.caretToEnd, f.backToTop,
                f.typeBelow * 1000, f.enterAbove * 1000, f.peakKb / 1024);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::vector<int> sizes = sizesFromArguments(argc, argv, {1, 10});
    std::printf("long lines: goals: first paint <= 1.0 s at 10 MB and <= 3 s at 100 MB; scroll a "
                "line and back to top <= 0.2 s; a key below <= 16 ms\n");
    for (const int megabytes : sizes) {
        print("one line among 4000", megabytes,
              runInChild<Figures>([&] { return measure(logWithLongLine(megabytes)); },
                                  QStringLiteral("long line")));
        print(
            "no line end at all", megabytes,
            runInChild<Figures>([&] { return measure(logText(qsizetype(megabytes) << 20, true)); },
                                QStringLiteral("one line")));
    }
    return 0;
}
