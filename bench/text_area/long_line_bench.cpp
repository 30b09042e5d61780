// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window freezes on logs with extremely long lines: the text area (offscreen,
// 800x600) is given, through its loader, a log of ordinary lines with one line of N MB on the
// first page, and a text of N MB without any line end. For each it times the load (its commit
// puts the caret at the start, which lays out the caret's line), the first paint, a scroll by
// one line, a move of the caret to the end of the text and back to the top, each with the
// paint that follows, and prints the peak memory.
//   long_line_bench [megabytes...]   (default: 1 10; each size runs in a child of its own)

#include "core/encoding/text_encoding.h"
#include "support/bench_editor.h"
#include "support/log_generator.h"
#include "support/measure.h"
#include "ui/text_area/text_area.h"
#include "ui/text_area/text_area_load.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quirna;
using namespace quirna::bench;

namespace {

struct Figures {
    double load = 0, firstPaint = 0, scrollLine = 0, caretToEnd = 0, backToTop = 0;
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
QByteArray logWithLongLine(int megabytes) {
    return logText(10 * 60, false) + logText(qsizetype(megabytes) << 20, true) + "\r\n" +
           logText(4000 * 60, false);
}

template <typename F> double timed(TextArea& area, F&& step) {
    const Clock::time_point start = Clock::now();
    step();
    area.viewport()->repaint();
    QCoreApplication::processEvents();
    return secondsSince(start);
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
    figures.peakKb = statusKb("VmHWM");
    return figures;
}

void print(const char* what, int megabytes, const Figures& f) {
    std::printf("%4d MB %-20s load %6.2f s  first paint %6.2f s  scroll a line %6.2f s  "
                "caret to end %6.2f s  back to top %6.2f s  peak %5ld MB\n",
                megabytes, what, f.load, f.firstPaint, f.scrollLine, f.caretToEnd, f.backToTop,
                f.peakKb / 1024);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::vector<int> sizes = sizesFromArguments(argc, argv, {1, 10});
    std::printf("long lines: goal: no step freezes the window for more than a few seconds\n");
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
