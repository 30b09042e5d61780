// SPDX-License-Identifier: GPL-3.0-or-later
// Times the text area with a large log: replacing the whole text (as Open and the log
// transformations do) and reading it back whole, through QString and in UTF-8 (a load in 4 MiB
// pieces, a replace, the text in place), and prints the peak memory.
//   text_area_bench [megabytes...]   (default: 1 10 100; the peak is the process's so far, so
//   give one size a run for its own figure)

#include "core/encoding/text_encoding.h"
#include "support/log_generator.h"
#include "ui/platform/qt_ui_services.h"
#include "ui/text_area/text_area.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

// The benchmarks' CP932 log, as the text area holds it after Open.
QString makeLog(qsizetype megabytes) {
    return quirna::decodeText(quirna::bench::GenerateCp932Log(megabytes * 1024 * 1024),
                              quirna::TextEncoding::Cp932);
}

long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

template <typename F> double seconds(F&& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return timer.nsecsElapsed() / 1e9;
}

void run(qsizetype megabytes) {
    QMainWindow window;
    auto* area = new quirna::TextArea;
    window.setCentralWidget(area);
    quirna::QtUiServices ui(window, *area);
    const QString log = makeLog(megabytes);
    QString other = log;
    std::reverse(other.begin(), other.end());

    const double open = seconds([&] {
        ui.SetText(log);
        ui.ClearUndoHistory();
    });
    QString read;
    const double readWhole = seconds([&] { read = ui.Text(); });
    const double replace = seconds([&] {
        quirna::UndoStepScope step(ui);
        ui.SetText(QString());
        ui.SetText(other);
    });
    std::printf("%4lld MB  SetText+ClearUndo %.2f s  Text %.2f s  replace (undo step) %.2f s  "
                "same=%d  peak %ld MB\n",
                static_cast<long long>(megabytes), open, readWhole, replace, read == log,
                peakMegabytes());

    const QByteArray utf8 = log.toUtf8();
    const QByteArray otherUtf8 = other.toUtf8();
    read.clear();
    const double load = seconds([&] {
        std::unique_ptr<quirna::TextLoad> textLoad = ui.BeginTextLoad(utf8.size());
        const qsizetype piece = qsizetype(4) << 20;
        for (qsizetype done = 0; done < utf8.size(); done += piece)
            textLoad->Append(
                QByteArrayView(utf8).sliced(done, std::min(piece, utf8.size() - done)));
        textLoad->Commit();
    });
    bool same = false;
    const double readUtf8 = seconds([&] { same = ui.TextUtf8() == utf8; });
    const double replaceUtf8 = seconds([&] {
        quirna::UndoStepScope step(ui);
        ui.SetTextUtf8(otherUtf8);
    });
    std::printf("%4lld MB  load (4 MiB pieces) %.2f s  TextUtf8+compare %.2f s  SetTextUtf8 (undo "
                "step) %.2f s  same=%d  peak %ld MB\n",
                static_cast<long long>(megabytes), load, readUtf8, replaceUtf8, same,
                peakMegabytes());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<qsizetype> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toLongLong();
    if (sizes.isEmpty())
        sizes = {1, 10, 100};
    for (qsizetype megabytes : sizes)
        run(megabytes);
    return 0;
}
