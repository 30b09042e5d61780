// SPDX-License-Identifier: GPL-3.0-or-later
// Generated CP932 logs of 1, 10 and 100 MB (or 1000 MB when asked) end to end on the real,
// offscreen text area: Open, Save As, Reverse, Tail cut and Line insert, each with its time, its
// own peak memory and the memory left afterwards, beside cat, cp and iconv on the same files in
// the same run. Each step is set against its shell counterpart (Open against
// iconv -f CP932 -t UTF-8, Save against iconv -f UTF-8 -t CP932, each transformation against
// iconv | tac | iconv) and against the goals for 100 MB and 1 GB logs.
// The searches (Find, Count, Replace all, Keep and Drop lines, Go to line) run on the opened text,
// each undone before the next, against grep and sed on the same text written out as UTF-8
// (LC_ALL=C.UTF-8). ImeKey, one key of an input method's composition at the end of the opened
// log, is set against the same on a 1 MB log.
//   e2e_bench [runs] [megabytes...] [encodings...] [steps...]
//   (default: 1 run; 1 10 100; CP932; every step; e.g. e2e_bench 1 100 1000 EUC-JP UTF-16LE, or
//   e2e_bench 1 1000 Replace Keep for Open and those steps alone, ImeKey naming that one)
// A log in another encoding than CP932 is the CP932 log converted by iconv (characters that
// encoding lacks dropped), set against iconv from and to that encoding; the time detection takes
// on it is set against Open's.
// The editor's steps run in a forked child, one child per run and size, in the order Open,
// Save, Reverse, Tail cut, Line insert, so the child's peak over Open, Save and Reverse is what
// one editor process needs for them.

#include "core/encoding/cp932_table.h"
#include "core/encoding/encoding_detection.h"
#include "core/encoding/jis_table.h"
#include "core/files/detection_ahead.h"
#include "core/files/whole_file.h"
#include "e2e/e2e_steps.h"
#include "support/measure.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace quirna;
using namespace quirna::bench;
using namespace e2e;

namespace {

// ---- the shell's tools -----------------------------------------------------------------------

// The tools of the steps before the searches; the editor times the search tools beside its
// own steps.
std::array<double, kToolCount> timeTools(const QString& logPath, const QString& utf8Path,
                                         const QString& copyPath, int runs,
                                         const QByteArray& encoding) {
    const QByteArray log = shellQuote(logPath);
    const QByteArray commands[kFirstSearchTool] = {
        "cat " + log + " > /dev/null",
        "cp " + log + ' ' + shellQuote(copyPath),
        "iconv -f " + encoding + " -t UTF-8 " + log + " > /dev/null",
        "iconv -f " + encoding + " -t UTF-8 " + log + " | tac | iconv -f UTF-8 -t " + encoding +
            " > /dev/null",
        "iconv -f UTF-8 -t " + encoding + ' ' + shellQuote(utf8Path) + " > /dev/null",
    };
    // The tools of steps that do not run are left out (their time stays 0).
    const bool wanted[kFirstSearchTool] = {
        true, true, true, stepRuns(kReverse) || stepRuns(kTailcut) || stepRuns(kLineins),
        stepRuns(kSave)};
    std::array<double, kToolCount> best{};
    for (int tool = 0; tool < kFirstSearchTool; ++tool) {
        if (!wanted[tool])
            continue;
        best[tool] = 1e30;
        for (int run = 0; run < runs; ++run)
            best[tool] = std::min(best[tool], timeShell(commands[tool]));
    }
    return best;
}

// How many lines of the text hold `word` (grep -c -F), and how many lines it has.
std::pair<long, long> linesHolding(const QString& textPath, const QString& outPath,
                                   const char* word) {
    const auto number = [&](const QByteArray& command) {
        timeShell(command + " > " + shellQuote(outPath) + "; [ $? -le 1 ]");
        QFile out(outPath);
        return out.open(QIODevice::ReadOnly) ? out.readAll().trimmed().toLong() : 0L;
    };
    return {number("LC_ALL=C.UTF-8 grep -c -F '" + QByteArray(word) + "' " + shellQuote(textPath)),
            number("wc -l < " + shellQuote(textPath))};
}

// The best time of each step over the runs; the peaks of the run with the best Open.
ChildFigures bestEditor(const QString& logPath, const QString& folder, int runs) {
    ChildFigures best = runEditorInChild(logPath, folder);
    for (int run = 1; run < runs; ++run) {
        const ChildFigures next = runEditorInChild(logPath, folder);
        for (int step = 0; step < kStepCount; ++step)
            best.steps[step].seconds = std::min(best.steps[step].seconds, next.steps[step].seconds);
    }
    return best;
}

// ImeKey on a 1 MB log, from an editor run of its own.
StepFigures imeKeyOn1Mb(const QString& folder) {
    const QString logPath = writeCp932Log(folder, 1);
    const StepFigures figures = runEditorInChild(logPath, folder).imeKey;
    QFile::remove(logPath);
    return figures;
}

// The log in the encoding: the CP932 log converted by iconv.
QString writeLog(const QString& folder, int megabytes, const QByteArray& encoding) {
    const QString cp932Path = writeCp932Log(folder, megabytes);
    if (encoding == "CP932")
        return cp932Path;
    const QString path = cp932Path + QStringLiteral(".") + QString::fromLatin1(encoding);
    timeShell("iconv -c -f CP932 -t " + encoding + ' ' + shellQuote(cp932Path) + " > " +
              shellQuote(path));
    QFile::remove(cp932Path);
    return path;
}

// What detection costs as Open makes it: at the start, then at the first byte that asks. The
// character tables that the rules look up are built first, untimed: Open's decoding needs them
// whatever detection finds, and they are built once a process.
double timeDetection(const QString& logPath) {
    Cp932Table::Get();
    JisTable::Get();
    const Clock::time_point start = Clock::now();
    ChunkedFileReader file(logPath, false);
    std::optional<TextEncoding> encoding = DetectEncodingAtStart(file);
    double seconds = secondsSince(start);
    if (encoding)
        return seconds;
    QByteArray buffer;
    qint64 offset = 0;
    for (bool escapes = true;;) {
        const QByteArrayView chunk = file.next(buffer, 2 * 1024 * 1024);
        if (chunk.isEmpty())
            return seconds;
        const qsizetype at = firstAskingByte(chunk, 0, escapes);
        if (at < chunk.size()) {
            const Clock::time_point asked = Clock::now();
            encoding = DetectEncodingForReading(file, offset + at);
            seconds += secondsSince(asked);
            if (encoding)
                return seconds;
            escapes = false; // an ESC of no ISO-2022-JP text (not in these logs)
        }
        offset += chunk.size();
    }
}

SizeFigures measureSize(const QString& folder, int megabytes, int runs,
                        const QByteArray& encoding) {
    SizeFigures figures;
    figures.encoding = encoding;
    figures.megabytes = megabytes;
    const QString logPath = writeLog(folder, megabytes, encoding);
    // The text Save encodes is the log's own text, with line breaks where the commas were.
    const QString utf8Path = logPath + QStringLiteral(".utf8");
    const QString copyPath = logPath + QStringLiteral(".copy");
    timeShell("iconv -f " + encoding + " -t UTF-8 " + shellQuote(logPath) + " > " +
              shellQuote(utf8Path));
    figures.detection = timeDetection(logPath);
    figures.editor = bestEditor(logPath, folder, runs);
    const bool opened = figures.editor.textBytes > 0;
    figures.tools = timeTools(logPath, utf8Path, copyPath, std::max(runs, 3), encoding);
    for (int tool = kFirstSearchTool; tool < kToolCount; ++tool)
        figures.tools[tool] = figures.editor.searchTools[tool];
    const QString textPath = textPathFor(logPath);
    if (opened) {
        figures.countWordLines = linesHolding(textPath, copyPath, kCountWord);
        figures.replacedWordLines = linesHolding(textPath, copyPath, kReplacedWord);
    }
    if (gImeKeyRun)
        figures.imeKeyOn1Mb = megabytes == 1 ? figures.editor.imeKey : imeKeyOn1Mb(folder);
    for (const QString& path : {logPath, utf8Path, copyPath, textPath})
        QFile::remove(path);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    std::vector<int> sizes;
    std::vector<QByteArray> encodings;
    std::vector<int> namedSteps;
    bool imeKeyNamed = false;
    for (int arg = 2; arg < argc; ++arg) {
        const auto name =
            std::find_if(std::begin(kStepNames), std::end(kStepNames),
                         [&](const char* step) { return qstrcmp(step, argv[arg]) == 0; });
        if (std::atoi(argv[arg]) > 0)
            sizes.push_back(std::atoi(argv[arg]));
        else if (name != std::end(kStepNames))
            namedSteps.push_back(int(name - std::begin(kStepNames)));
        else if (qstrcmp(argv[arg], "ImeKey") == 0)
            imeKeyNamed = true;
        else
            encodings.push_back(argv[arg]);
    }
    const bool allSteps = namedSteps.empty() && !imeKeyNamed;
    gStepsRun.fill(allSteps);
    gStepsRun[kOpen] = true;
    for (const int step : namedSteps)
        gStepsRun[size_t(step)] = true;
    gImeKeyRun = allSteps || imeKeyNamed;
    if (sizes.empty())
        sizes = {1, 10, 100};
    if (encodings.empty())
        encodings = {"CP932"};

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    std::printf("e2e: %d editor run(s) a size (best time), tools best of %d; folder %s\n", runs,
                std::max(runs, 3), qPrintable(folder.path()));
    std::printf("(times on a machine shared with other work are noisy: run it again on a quiet "
                "one before trusting a MISS)\n");
    for (const QByteArray& encoding : encodings) {
        std::vector<SizeFigures> measured;
        for (const int megabytes : sizes) {
            measured.push_back(measureSize(folder.path(), megabytes, runs, encoding));
            printSize(measured.back());
            std::fflush(stdout);
        }
        printLinearity(measured);
    }
    return 0;
}
