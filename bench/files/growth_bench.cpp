// SPDX-License-Identifier: GPL-3.0-or-later
// A log that grows while it is open, on the real, offscreen text area: generated CP932 logs of
// 10 and 100 MB (or 1000 MB when asked) are opened, then 1 MB of lines is appended to the file
// sixteen times (enough to outgrow the room the text area keeps beyond the text), and each time
// the look at the file (what the window made active again or 追従
// does) loads it, the repaint included. Beside it, Save's look at the file on disk before it
// writes over it, for a file that did not change and for one that grew: a stat, and one small
// read when it grew.
//   growth_bench [megabytes...]   (default: 10 100; e.g. growth_bench 10 100 1000)
// Goals: 1 MB appended is in the document within 1 s, at the same cost whatever the log's size;
// Save's look costs at most 1 ms.

#include "core/files/file_identity.h"
#include "core/files/record_files.h"
#include "document/files/file_changes.h"
#include "document/files/file_commands.h"
#include "document/mdl_function.h"
#include "support/bench_editor.h"
#include "support/log_generator.h"
#include "support/measure.h"
#include "ui/platform/qt_ui_services.h"
#include "ui/text_area/text_area.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quirna;
using namespace quirna::bench;

namespace {

constexpr int kRounds = 16;
constexpr qsizetype kAppendBytes = qsizetype(1) * 1024 * 1024;
constexpr int kChecks = 2000; // Save's look, timed over this many calls

struct Figures {
    double openSeconds = 0;
    double growthSeconds[kRounds] = {};
    qint64 grownBytes[kRounds] = {}; // the text's growth in UTF-8, to show each load took place
    double checkUnchangedUs = 0;
    double checkAppendedUs = 0;
};

double microsecondsPerCheck(const FileIdentity& identity, const QString& path, FileChange want) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kChecks; ++i) {
        if (CompareWithFile(identity, path) != want) {
            std::fprintf(stderr, "the look at %s gave another answer\n", qPrintable(path));
            std::exit(1);
        }
    }
    return secondsSince(start) * 1e6 / kChecks;
}

void append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot append to %s\n", qPrintable(path));
        std::exit(1);
    }
}

Figures runEditor(const QString& logPath) {
    ShownTextArea shown("growth_bench");
    TextArea* textArea = &shown.area();
    ScriptedQtUi ui(shown.window(), *textArea);
    ui.messageAnswer = msg::kNo;
    RecordFiles files;
    mdl_Function state;
    FileCommands commands(ui, files, state);
    FileChanges changes(ui, state, commands);
    ui.SetChangeHandler([&commands] { commands.OnTextChange(); });

    Figures figures;
    Clock::time_point start = Clock::now();
    ui.nextPath = logPath;
    commands.subOpen();
    QCoreApplication::processEvents();
    figures.openSeconds = secondsSince(start);
    // The caret on the last line, as when following a log.
    textArea->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QCoreApplication::processEvents();

    figures.checkUnchangedUs =
        microsecondsPerCheck(state.fileIdentity, logPath, FileChange::Unchanged);
    const QByteArray more = GenerateCp932Log(kAppendBytes);
    for (int round = 0; round < kRounds; ++round) {
        append(logPath, more);
        if (round == 0)
            figures.checkAppendedUs =
                microsecondsPerCheck(state.fileIdentity, logPath, FileChange::Appended);
        const qint64 before = ui.TextUtf8().size();
        start = Clock::now();
        changes.Check(true, true);
        QCoreApplication::processEvents();
        figures.growthSeconds[round] = secondsSince(start);
        figures.grownBytes[round] = ui.TextUtf8().size() - before;
    }
    return figures;
}

void print(int megabytes, const Figures& f) {
    std::vector<double> times(f.growthSeconds, f.growthSeconds + kRounds);
    std::sort(times.begin(), times.end());
    const bool allLoaded =
        std::all_of(f.grownBytes, f.grownBytes + kRounds, [](qint64 grown) { return grown > 0; });
    std::printf("%6d MB  open %7.3f s  growth 1 MB: first %6.3f s, median %6.3f s, worst %6.3f s"
                " %s%s  save check: unchanged %6.1f us, grown %6.1f us  %s\n",
                megabytes, f.openSeconds, f.growthSeconds[0], times[kRounds / 2], times.back(),
                times.back() <= 1.0 ? "ok" : "MISS", allLoaded ? "" : " (a load did not happen)",
                f.checkUnchangedUs, f.checkAppendedUs,
                std::max(f.checkUnchangedUs, f.checkAppendedUs) <= 1000 ? "ok" : "MISS");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::vector<int> sizes = sizesFromArguments(argc, argv, {10, 100});

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    std::printf("growth: 1 MB of CP932 lines appended %d times to an open log, each loaded at "
                "once; folder %s\n",
                kRounds, qPrintable(folder.path()));
    std::printf("(times on a machine shared with other work are noisy: run it again on a quiet "
                "one before trusting a MISS)\n");
    std::vector<double> worst;
    for (const int megabytes : sizes) {
        const QString log = writeCp932Log(folder.path(), megabytes);
        const Figures figures =
            runInChild<Figures>([&] { return runEditor(log); }, QStringLiteral("growth"));
        QFile::remove(log);
        print(megabytes, figures);
        worst.push_back(*std::max_element(figures.growthSeconds, figures.growthSeconds + kRounds));
        std::fflush(stdout);
    }
    if (worst.size() > 1)
        std::printf("growth of the largest log against the smallest: %.2f times the time\n",
                    worst.back() / std::max(worst.front(), 1e-9));
    return 0;
}
