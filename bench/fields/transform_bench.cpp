// SPDX-License-Identifier: GPL-3.0-or-later
// Times the three log transformations, work file included, on generated CP932 logs of 1, 10
// and 100 MB, beside `iconv | tac | iconv` on the same file, and shows each case's peak memory.
// Each case runs in a child process, so its peak memory is its own.

#include "core/fields/log_transformations.h"
#include "core/platform/failure.h"
#include "support/log_generator.h"
#include "support/measure.h"
#include "support/utf8_memory_ui.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace quirna;
using namespace quirna::bench;

namespace {

using Command = void (*)(UiServices&, RecordFiles&, TextEncoding, const MemoryProbe&);

struct Transformation {
    const char* name;
    Command command;
};

struct Measurement {
    double seconds = 0;
    // peakKb minus baselineKb is the memory the command itself adds above the loaded log.
    long baselineKb = 0; // the process with the log loaded into the text area
    long peakKb = 0;
};

// The log is decoded and loaded into the UI's UTF-8 text before the peak is reset and the baseline
// taken, so loading never counts toward the command's time; the child exits with 2 when the log
// cannot be read and with 3 on a Failure.
Measurement measureHere(const Transformation& transformation, const QString& logPath,
                        const QString& folder) {
    Utf8MemoryUi ui;
    ui.programFolder = folder;
    {
        QFile file(logPath);
        if (!file.open(QIODevice::ReadOnly))
            std::_Exit(2);
        ui.utf8 = decodeText(file.readAll(), TextEncoding::Cp932).toUtf8();
    }
    RecordFiles files;
    Measurement m;
    resetPeak();
    m.baselineKb = statusKb("VmRSS");
    const Clock::time_point start = Clock::now();
    try {
        transformation.command(ui, files, TextEncoding::Cp932, AvailableMemoryBytes);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        std::_Exit(3);
    }
    m.seconds = secondsSince(start);
    m.peakKb = statusKb("VmHWM");
    return m;
}

Measurement measureInChild(const Transformation& transformation, const QString& logPath,
                           const QString& folder) {
    // Each case runs in its own child process, so VmHWM reflects that command alone and not
    // earlier cases; the label names the command and the log.
    return runInChild<Measurement>([&] { return measureHere(transformation, logPath, folder); },
                                   QString::fromLatin1(transformation.name) +
                                       QStringLiteral(" on ") + logPath);
}

double timePipeline(const QString& logPath) {
    const QByteArray log = shellQuote(logPath);
    return timeShell("iconv -f CP932 -t UTF-8 " + log +
                     " | tac | iconv -f UTF-8 -t CP932 > /dev/null");
}

// The best of a few runs, for the command and the pipeline alike.
constexpr int kRuns = 3;

double bestPipeline(const QString& logPath) {
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run)
        best = std::min(best, timePipeline(logPath));
    return best;
}

Measurement bestCourse(const Transformation& transformation, const QString& logPath,
                       const QString& folder) {
    // Starting at 1e30 lets the first run always win; the whole measurement of the fastest run is
    // kept, so its peak comes from that run, not from the lowest peak seen.
    Measurement best;
    best.seconds = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        const Measurement m = measureInChild(transformation, logPath, folder);
        if (m.seconds < best.seconds)
            best = m;
    }
    return best;
}

} // namespace

int main() {
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const Transformation transformations[] = {
        {"Reverse", &subReverse}, {"Tailcut", &subTailcut}, {"Lineins", &subLineins}};

    std::printf("best of %d runs; peak = the process's peak RSS while the command runs, +peak = "
                "above the loaded log\n",
                kRuns);
    std::printf("%6s %-8s %10s %10s %7s %9s %9s %9s\n", "size", "command", "course s", "pipeline s",
                "ratio", "s per MB", "peak MB", "+peak MB");
    // Ratio is course time over pipeline time: a 0.6 s course against a 0.3 s pipeline prints
    // 2.00, and on 100 MB its s per MB is 0.0060; a 512,000 kB peak above a 409,600 kB baseline
    // prints +peak 100.0.
    for (int megabytes : {1, 10, 100}) {
        const QString logPath = writeCp932Log(folder.path(), megabytes);
        const double pipeline = bestPipeline(logPath);
        for (const Transformation& transformation : transformations) {
            const Measurement m = bestCourse(transformation, logPath, folder.path());
            std::printf("%4dMB %-8s %10.3f %10.3f %7.2f %9.4f %9.1f %9.1f\n", megabytes,
                        transformation.name, m.seconds, pipeline, m.seconds / pipeline,
                        m.seconds / megabytes, m.peakKb / 1024.0,
                        (m.peakKb - m.baselineKb) / 1024.0);
        }
        // The log is removed only after all three commands, since each one reads the same file.
        QFile::remove(logPath);
    }
    return 0;
}
