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
#include "core/fields/log_transformations.h"
#include "core/files/detection_ahead.h"
#include "core/files/record_files.h"
#include "core/platform/failure.h"
#include "document/files/file_commands.h"
#include "document/mdl_function.h"
#include "document/search/search_commands.h"
#include "support/bench_editor.h"
#include "support/log_generator.h"
#include "support/measure.h"
#include "ui/platform/qt_ui_services.h"
#include "ui/text_area/text_area.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QMainWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quirna;
using namespace quirna::bench;

namespace {

// ---- the editor's steps, in the child --------------------------------------------------------

// Where the child writes the opened text for the search tools.
QString textPathFor(const QString& logPath) {
    return logPath + QStringLiteral(".text");
}

enum Step {
    kOpen,
    kSave,
    kReverse,
    kTailcut,
    kLineins,
    kFind,
    kCount,
    kCountCI,
    kRegex,
    kReplace,
    kKeep,
    kDrop,
    kGotoLine,
    kStepCount
};
const char* const kStepNames[kStepCount] = {"Open", "Save",  "Reverse", "Tailcut", "Lineins",
                                            "Find", "Count", "CountCI", "Regex",   "Replace",
                                            "Keep", "Drop",  "GotoLine"};

// The steps asked for on the command line (Open always runs: the others need its text), and
// whether ImeKey was; all of them when none was named.
std::array<bool, kStepCount> gStepsRun;
bool gImeKeyRun = true;

bool stepRuns(int step) {
    return gStepsRun[size_t(step)];
}

// The searches, on the phrases of log_generator.cpp.
const char* const kAbsent = "見つからない文字列";
const char* const kCountWord = "ました";   // on about one line in six
const char* const kFoldedWord = "TIMEOUT"; // the log holds "timeout"
const char* const kRegexPattern = "[0-9]{2}:[0-9]{2}:[0-9]{2} \\[WARN\\] 処理完了";
const char* const kReplacedWord = "東京"; // on about one line in ten
const char* const kReplacement = "東京都";
const char* const kLineWord = "WARN";
constexpr qint64 kGotoLineNumber = 10'000'000;

enum Tool {
    kCat,
    kCp,
    kDecode,
    kPipeline,
    kEncode,
    kGrepAbsent,
    kGrepCount,
    kGrepFolded,
    kGrepRegex,
    kSed,
    kGrepKeep,
    kGrepDrop,
    kToolCount
};
const char* const kToolNames[kToolCount] = {"cat",       "cp",          "iconv-dec",  "pipeline",
                                            "iconv-enc", "grep-absent", "grep-count", "grep-i",
                                            "grep-E",    "sed",         "grep-keep",  "grep-drop"};
constexpr int kFirstSearchTool = kGrepAbsent;

// The shell's tool that each search step is set against.
int goalToolOf(Step step) {
    switch (step) {
    case kFind:
        return kGrepAbsent;
    case kCount:
        return kGrepCount;
    case kCountCI:
        return kGrepFolded;
    case kRegex:
        return kGrepRegex;
    case kReplace:
        return kSed;
    case kKeep:
        return kGrepKeep;
    default:
        return kGrepDrop;
    }
}

// The shell's counterpart of a search step, on the opened text written out as UTF-8. grep -c
// exits 1 on no match; its count goes to a file, since grep stops at the first match when its
// output is /dev/null.
QByteArray searchToolCommand(int tool, const QString& textPath, const QString& outPath) {
    const QByteArray text = shellQuote(textPath);
    const QByteArray out = " > " + shellQuote(outPath);
    const auto grepCount = [&](const QByteArray& options, const char* pattern) {
        return "LC_ALL=C.UTF-8 grep -c " + options + " '" + pattern + "' " + text + out +
               "; [ $? -le 1 ]";
    };
    switch (tool) {
    case kGrepAbsent:
        return grepCount("-F", kAbsent);
    case kGrepCount:
        return grepCount("-F", kCountWord);
    case kGrepFolded:
        return grepCount("-F -i", kFoldedWord);
    case kGrepRegex:
        return grepCount("-E", kRegexPattern);
    case kSed:
        return "LC_ALL=C.UTF-8 sed 's/" + QByteArray(kReplacedWord) + '/' + kReplacement + "/g' " +
               text + out;
    case kGrepKeep:
        return "LC_ALL=C.UTF-8 grep -F '" + QByteArray(kLineWord) + "' " + text + out;
    default:
        return "LC_ALL=C.UTF-8 grep -v -F '" + QByteArray(kLineWord) + "' " + text + out;
    }
}

struct StepFigures {
    double seconds = 0;
    long beforeKb = 0; // resident size when the step starts
    long peakKb = 0;   // the process's peak resident size during the step
    long afterKb = 0;  // resident size once the step is done
};

struct ChildFigures {
    std::array<StepFigures, kStepCount> steps;
    std::array<double, kToolCount> searchTools{}; // the search tools' best times
    StepFigures imeKey;
    long startKb = 0; // resident size before Open, the window shown
    qint64 textBytes = 0;
    qint64 savedBytes = 0;
};

template <typename F> StepFigures measureStep(F&& step) {
    const long beforeKb = statusKb("VmRSS");
    resetPeak();
    const Clock::time_point start = Clock::now();
    step();
    // The window repaints after the command before the user sees its result.
    QCoreApplication::processEvents();
    StepFigures figures;
    figures.seconds = secondsSince(start);
    figures.beforeKb = beforeKb;
    figures.peakKb = statusKb("VmHWM");
    figures.afterKb = statusKb("VmRSS");
    return figures;
}

// Times a search step and its shell counterpart one after the other, `tries` times each, so
// that both meet about the same load on a shared machine; keeps the best of each. `after` runs
// after each try of the step, untimed.
template <typename Run, typename After>
void timeBeside(ChildFigures& figures, Step step, const QByteArray& command, int tries, Run&& run,
                After&& after) {
    if (!stepRuns(step))
        return;
    const int tool = goalToolOf(step);
    double bestTool = 1e30;
    for (int attempt = 0; attempt < tries; ++attempt) {
        bestTool = std::min(bestTool, timeShell(command));
        const StepFigures measured = measureStep(run);
        if (attempt == 0 || measured.seconds < figures.steps[step].seconds)
            figures.steps[step] = measured;
        after(figures.steps[step]);
    }
    figures.searchTools[tool] = bestTool;
}

// The searches on the opened text, beside grep and sed on the text written out; each rewrite is
// undone and forgotten after each try, so that every step starts from the opened text and one
// document.
void runSearches(ScriptedQtUi& ui, TextArea& textArea, const QString& textPath,
                 const QString& outPath, ChildFigures& figures) {
    constexpr int kSearchTries = 3;
    constexpr int kRewriteTries = 2;
    SearchState search; // the options as a new window has them: case folded, no regex
    const auto command = [&](Step step) {
        return searchToolCommand(goalToolOf(step), textPath, outPath);
    };
    const auto nothing = [](StepFigures&) {};
    const auto count = [&](Step step, const char* text, bool regex) {
        timeBeside(
            figures, step, command(step), kSearchTries,
            [&] {
                search.text = QString::fromUtf8(text);
                search.options.regularExpression = regex;
                const SearchReport report = CountAll(ui, search);
                search.options.regularExpression = false;
                if (report.kind != SearchReport::Kind::Counted)
                    std::fprintf(stderr, "%s: %s\n", text, qPrintable(report.message));
            },
            nothing);
    };
    const auto undoRewrite = [&](StepFigures&) {
        textArea.undo();
        textArea.clearUndoHistory();
    };
    timeBeside(
        figures, kFind, command(kFind), kSearchTries,
        [&] {
            search.text = QString::fromUtf8(kAbsent);
            ui.SelectUtf8(0, 0);
            FindNext(ui, search, SearchDirection::Forward);
        },
        nothing);
    count(kCount, kCountWord, false);
    count(kCountCI, kFoldedWord, false);
    count(kRegex, kRegexPattern, true);
    ui.promptAnswer = QString::number(std::min<qint64>(kGotoLineNumber, ui.LineCount()));
    if (stepRuns(kGotoLine))
        figures.steps[kGotoLine] = measureStep([&] { GoToLine(ui); });
    search.text = QString::fromUtf8(kReplacedWord);
    search.replacement = QString::fromUtf8(kReplacement);
    timeBeside(
        figures, kReplace, command(kReplace), kRewriteTries, [&] { ReplaceAll(ui, search); },
        undoRewrite);
    ui.promptAnswer = QString::fromUtf8(kLineWord);
    timeBeside(
        figures, kKeep, command(kKeep), kRewriteTries, [&] { subKeepLines(ui, search); },
        undoRewrite);
    timeBeside(
        figures, kDrop, command(kDrop), kRewriteTries, [&] { subDropLines(ui, search); },
        undoRewrite);
}

// The opened text as a UTF-8 file, for the shell's tools.
void writeText(ScriptedQtUi& ui, const QString& path) {
    QFile file(path);
    const QByteArrayView text = ui.TextUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), text.size()) != text.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// One key of a composition at the end of the text, as an input method drives it: the preedit
// replaced, then the platform plugin's questions about the caret and the text around it (it asks
// them all after every update), then the repaint. The mean over the composition's keys, best of
// three compositions after one that fills the glyph caches; each composition is cancelled, so the
// text stays as it was.
StepFigures measureImeKey(TextArea& area) {
    area.setFocus();
    area.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QCoreApplication::processEvents();
    const QStringList keys = {
        QStringLiteral("k"),    QStringLiteral("か"),    QStringLiteral("かn"),
        QStringLiteral("かん"), QStringLiteral("かんj"), QStringLiteral("かんじ"),
        QStringLiteral("漢字"),
    };
    StepFigures best;
    for (int run = 0; run < 4; ++run) {
        StepFigures figures = measureStep([&] {
            for (const QString& preedit : keys) {
                QInputMethodEvent key(preedit, {});
                QCoreApplication::sendEvent(&area, &key);
                QInputMethodQueryEvent questions(Qt::ImQueryAll);
                QCoreApplication::sendEvent(&area, &questions);
                QCoreApplication::processEvents();
            }
        });
        figures.seconds /= keys.size();
        QInputMethodEvent cancel;
        QCoreApplication::sendEvent(&area, &cancel);
        QCoreApplication::processEvents();
        if (run == 1 || (run > 1 && figures.seconds < best.seconds))
            best = figures;
    }
    return best;
}

ChildFigures runEditor(const QString& logPath, const QString& folder) {
    ShownTextArea shown("e2e_bench");
    QMainWindow& window = shown.window();
    TextArea* textArea = &shown.area();
    ScriptedQtUi ui(window, *textArea);
    ui.folder = folder;
    RecordFiles files;
    mdl_Function state;
    FileCommands commands(ui, files, state);
    ui.SetChangeHandler([&commands] { commands.OnTextChange(); });

    ChildFigures figures;
    figures.startKb = statusKb("VmRSS");
    figures.steps[kOpen] = measureStep([&] {
        ui.nextPath = logPath;
        commands.subOpen();
    });
    figures.textBytes = ui.TextUtf8().size(); // in place: no copy to inflate the next peak
    if (figures.textBytes > 0)
        writeText(ui, textPathFor(logPath));
    if (gImeKeyRun)
        figures.imeKey = measureImeKey(*textArea);
    if (stepRuns(kSave)) {
        const QString savedPath = folder + QStringLiteral("/saved.txt");
        figures.steps[kSave] = measureStep([&] {
            ui.nextPath = savedPath;
            commands.subSave(1);
        });
        figures.savedBytes = QFile(savedPath).size();
        QFile::remove(savedPath);
    }
    if (figures.textBytes > 0)
        runSearches(ui, *textArea, textPathFor(logPath), folder + QStringLiteral("/found.txt"),
                    figures);
    // Each transformation starts from the opened text, as each search rewrite does: a kept
    // earlier result would count in the next one's peak.
    const auto transform = [&](Step step, void (*command)(UiServices&, RecordFiles&, TextEncoding,
                                                          const MemoryProbe&)) {
        if (!stepRuns(step))
            return;
        figures.steps[step] =
            measureStep([&] { command(ui, files, state.encoding, AvailableMemoryBytes); });
        textArea->undo();
        textArea->clearUndoHistory();
    };
    transform(kReverse, &subReverse);
    transform(kTailcut, &subTailcut);
    transform(kLineins, &subLineins);
    return figures;
}

ChildFigures runEditorInChild(const QString& logPath, const QString& folder) {
    return runInChild<ChildFigures>([&] { return runEditor(logPath, folder); },
                                    QStringLiteral("the editor's steps on ") + logPath);
}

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

// ---- one size --------------------------------------------------------------------------------

struct SizeFigures {
    QByteArray encoding;  // iconv's name
    double detection = 0; // seconds
    int megabytes = 0;
    std::array<double, kToolCount> tools{};
    ChildFigures editor;
    std::pair<long, long> countWordLines, replacedWordLines; // lines holding it, of all lines
    StepFigures imeKeyOn1Mb;                                 // ImeKey's reference
};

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

// ---- goals -----------------------------------------------------------------------------------

struct Goals {
    const char* name = nullptr; // nullptr: no goal at this size (fixed costs dominate)
    double open = 0, save = 0, transformation = 0; // time against the shell counterpart
    double openPeakBytesPerByte = 0;               // Open's peak against the file's size
    double openPeakMb = 0;                         // or as an absolute cap (0: none)
    double threeStepPeakMb = 0;                    // Open, Save and Reverse in one process
};

Goals goalsFor(int megabytes) {
    if (megabytes >= 1000)
        return {"1 GB", 1.2, 1.0, 1.0, 0, 2048, 6144};
    if (megabytes >= 100)
        return {"100 MB", 1.0, 1.0, 0.6, 2.0, 0, 600};
    return {};
}

// The searches have the same goals at 100 MB and 1 GB: time against grep or sed, and Go to
// line in seconds (kGotoLineSeconds).
constexpr double kGotoLineSeconds = 0.05;

double stepGoal(const Goals& goals, int step) {
    switch (step) {
    case kOpen:
        return goals.open;
    case kSave:
        return goals.save;
    case kReverse:
    case kTailcut:
    case kLineins:
        return goals.transformation;
    case kReplace:
        return 0.5;
    case kGotoLine:
        return 0; // absolute, see kGotoLineSeconds
    default:
        return 1.0;
    }
}

const char* verdict(bool met) {
    return met ? "ok" : "MISS";
}

// ---- report ----------------------------------------------------------------------------------

double mb(long kb) {
    return double(kb) / 1024.0;
}

// The shell's counterpart of each step; -1 for none.
int goalTool(int step) {
    switch (step) {
    case kOpen:
        return kDecode;
    case kSave:
        return kEncode;
    case kReverse:
    case kTailcut:
    case kLineins:
        return kPipeline;
    case kGotoLine:
        return -1;
    default:
        return goalToolOf(Step(step));
    }
}

// Memory above the step's start that the searches may take: a search 64 MB, a rewrite its new
// Memory above the step's start that the searches may take: a search 64 MB; a rewrite its new
// document (what stays resident after it, Scintilla's line index included) and a tenth of both
// documents (the old one being what the process held above the window alone at the start).
void printSearchMemory(const SizeFigures& size) {
    std::printf("   memory above each search step's start:");
    for (int step = kFind; step < kStepCount; ++step) {
        if (!stepRuns(step))
            continue;
        const StepFigures& figures = size.editor.steps[step];
        const double extra = mb(figures.peakKb - figures.beforeKb);
        const double newDocument = mb(figures.afterKb - figures.beforeKb);
        const double oldDocument = mb(figures.beforeKb - size.editor.startKb);
        const bool rewrite = step == kReplace || step == kKeep || step == kDrop;
        const double allowed = rewrite ? newDocument + 0.1 * (oldDocument + newDocument) : 64.0;
        std::printf(" %s %.0f MB (<= %.0f %s)%s", kStepNames[step], extra, allowed,
                    verdict(extra <= allowed), step + 1 < kStepCount ? ";" : "\n");
    }
}

// A composition key costs the same at any size: at most 1.5 times that on a 1 MB log, and at
// most 16 ms (a frame), wherever the other steps have goals.
void printImeKey(const SizeFigures& size, const Goals& goals) {
    const StepFigures& figures = size.editor.imeKey;
    const double ratio = figures.seconds / size.imeKeyOn1Mb.seconds;
    std::printf("   %-8s %8.5f %8.6f %9s %6.2f ", "ImeKey", figures.seconds,
                figures.seconds / size.megabytes, "1 MB log", ratio);
    if (goals.name)
        std::printf("%5.1fx %5s", 1.5, verdict(ratio <= 1.5 && figures.seconds <= 0.016));
    else
        std::printf("%6s %5s", "-", "");
    std::printf(" %8.0f %8.0f\n", mb(figures.peakKb), mb(figures.afterKb));
}

void printSize(const SizeFigures& size) {
    // A log that Open refused leaves nothing to judge.
    const bool opened = size.editor.textBytes > 0;
    const Goals goals = opened ? goalsFor(size.megabytes) : Goals{};
    const double fileMb = size.megabytes;
    std::printf(
        "\n== %d MB %s: %lld UTF-8 bytes in the text area, %lld bytes saved; window alone %.0f "
        "MB; goals: %s\n",
        size.megabytes, size.encoding.constData(), static_cast<long long>(size.editor.textBytes),
        static_cast<long long>(size.editor.savedBytes), mb(size.editor.startKb),
        goals.name ? goals.name : "none at this size");
    if (size.editor.textBytes == 0)
        std::printf("   Open left the text area empty (see the message above): the figures below "
                    "are not those of a %d MB log\n",
                    size.megabytes);
    for (int tool = 0; tool < kToolCount; ++tool)
        if (size.tools[tool] > 0)
            std::printf("   %-11s %8.3f s %8.4f s/MB\n", kToolNames[tool], size.tools[tool],
                        size.tools[tool] / size.megabytes);
    if (opened)
        std::printf("   searched: \"%s\" on %ld of %ld lines, \"%s\" on %ld\n", kCountWord,
                    size.countWordLines.first, size.countWordLines.second, kReplacedWord,
                    size.replacedWordLines.first);
    std::printf("   %-8s %8s %8s %11s %6s %6s %5s %8s %8s\n", "step", "s", "s/MB", "vs", "ratio",
                "goal", "", "peak MB", "after MB");
    for (int step = 0; step < kStepCount; ++step) {
        if (!stepRuns(step))
            continue;
        const StepFigures& figures = size.editor.steps[step];
        const int tool = goalTool(step);
        const double goal = goals.name ? stepGoal(goals, step) : 0;
        std::printf("   %-8s %8.3f %8.4f ", kStepNames[step], figures.seconds,
                    figures.seconds / size.megabytes);
        if (tool >= 0) {
            const double ratio = figures.seconds / size.tools[tool];
            std::printf("%11s %6.2f ", kToolNames[tool], ratio);
            if (goal > 0)
                std::printf("%5.1fx %5s", goal, verdict(ratio <= goal));
            else
                std::printf("%6s %5s", "-", "");
        } else {
            std::printf("%11s %6s ", "-", "-");
            if (goals.name)
                std::printf("%5.2fs %5s", kGotoLineSeconds,
                            verdict(figures.seconds <= kGotoLineSeconds));
            else
                std::printf("%6s %5s", "-", "");
        }
        std::printf(" %8.0f %8.0f\n", mb(figures.peakKb), mb(figures.afterKb));
    }
    if (gImeKeyRun)
        printImeKey(size, goals);

    const double detectionShare = size.detection / size.editor.steps[kOpen].seconds;
    std::printf("   detection %8.4f s = %.2f %% of Open", size.detection, 100 * detectionShare);
    if (goals.name)
        std::printf(" (goal <= 2 %%: %s)", verdict(detectionShare <= 0.02));
    std::printf("\n");

    // Peaks are the whole process's, the window included (its size alone is printed above).
    const double openPeak = mb(size.editor.steps[kOpen].peakKb);
    std::printf("   peak of Open alone: %.0f MB = %.2f bytes a file byte (%.2f above the window "
                "alone)",
                openPeak, openPeak / fileMb, (openPeak - mb(size.editor.startKb)) / fileMb);
    if (goals.openPeakBytesPerByte > 0)
        std::printf("; goal <= %.1f: %s", goals.openPeakBytesPerByte,
                    verdict(openPeak / fileMb <= goals.openPeakBytesPerByte));
    else if (goals.openPeakMb > 0)
        std::printf("; goal <= %.0f MB: %s", goals.openPeakMb,
                    verdict(openPeak <= goals.openPeakMb));
    std::printf("\n");

    long peak = 0;
    for (const int step : {kOpen, kSave, kReverse})
        peak = std::max(peak, size.editor.steps[step].peakKb);
    std::printf("   peak of Open, Save and Reverse in one process: %.0f MB", mb(peak));
    if (goals.threeStepPeakMb > 0)
        std::printf(" (goal <= %.0f MB: %s)", goals.threeStepPeakMb,
                    verdict(mb(peak) <= goals.threeStepPeakMb));
    std::printf("\n");
    if (opened)
        printSearchMemory(size);
}

// Seconds per MB at the largest size against the next smaller one: above 1 grows faster than
// the log (1 MB runs are dominated by fixed costs, so the larger pair is the telling one).
void printLinearity(const std::vector<SizeFigures>& sizes) {
    if (sizes.size() < 2)
        return;
    const SizeFigures& small = sizes[sizes.size() - 2];
    const SizeFigures& large = sizes.back();
    if (small.editor.textBytes == 0 || large.editor.textBytes == 0)
        return;
    std::printf("\n== growth of s/MB from %d to %d MB (goal: about 1 or below)\n", small.megabytes,
                large.megabytes);
    for (int step = 0; step < kStepCount; ++step) {
        if (!stepRuns(step))
            continue;
        const double growth = (large.editor.steps[step].seconds / large.megabytes) /
                              (small.editor.steps[step].seconds / small.megabytes);
        std::printf("   %-8s %6.2f %s\n", kStepNames[step], growth, growth <= 1.3 ? "ok" : "MISS");
    }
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
