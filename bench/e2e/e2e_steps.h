// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the pieces of e2e_bench share: its steps and the shell's tools they are set against, the
// figures a step and a size give, and the pieces' entry points. e2e_bench.cpp runs the sizes;
// e2e_editor.cpp the editor's steps in a child, e2e_searches.cpp the searches among them beside
// grep and sed, e2e_report.cpp the goals and the report.

#include "support/measure.h"

#include <QCoreApplication>
#include <QString>

#include <array>
#include <utility>
#include <vector>

namespace quirna {
class TextArea;
namespace bench {
class ScriptedQtUi;
} // namespace bench
} // namespace quirna

namespace e2e {

using namespace quirna::bench;

// Where the child writes the opened text for the search tools.
inline QString textPathFor(const QString& logPath) {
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
inline const char* const kStepNames[kStepCount] = {"Open", "Save",  "Reverse", "Tailcut", "Lineins",
                                                   "Find", "Count", "CountCI", "Regex",   "Replace",
                                                   "Keep", "Drop",  "GotoLine"};

// The steps asked for on the command line (Open always runs: the others need its text), and
// whether ImeKey was; all of them when none was named.
inline std::array<bool, kStepCount> gStepsRun;
inline bool gImeKeyRun = true;

inline bool stepRuns(int step) {
    return gStepsRun[size_t(step)];
}

// The searches, on the phrases of log_generator.cpp.
inline const char* const kAbsent = "見つからない文字列";
inline const char* const kCountWord = "ました";   // on about one line in six
inline const char* const kFoldedWord = "TIMEOUT"; // the log holds "timeout"
inline const char* const kRegexPattern = "[0-9]{2}:[0-9]{2}:[0-9]{2} \\[WARN\\] 処理完了";
inline const char* const kReplacedWord = "東京"; // on about one line in ten
inline const char* const kReplacement = "東京都";
inline const char* const kLineWord = "WARN";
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
inline const char* const kToolNames[kToolCount] = {
    "cat",        "cp",     "iconv-dec", "pipeline", "iconv-enc", "grep-absent",
    "grep-count", "grep-i", "grep-E",    "sed",      "grep-keep", "grep-drop"};
constexpr int kFirstSearchTool = kGrepAbsent;

// The shell's tool that each search step is set against.
int goalToolOf(Step step);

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

struct SizeFigures {
    QByteArray encoding;  // iconv's name
    double detection = 0; // seconds
    int megabytes = 0;
    std::array<double, kToolCount> tools{};
    ChildFigures editor;
    std::pair<long, long> countWordLines, replacedWordLines; // lines holding it, of all lines
    StepFigures imeKeyOn1Mb;                                 // ImeKey's reference
};

// The searches on the opened text, beside grep and sed on the text written out; each rewrite is
// undone and forgotten after each try, so that every step starts from the opened text and one
// document.
void runSearches(ScriptedQtUi& ui, quirna::TextArea& textArea, const QString& textPath,
                 const QString& outPath, ChildFigures& figures);

// Open and every step after it on the log, in a forked child.
ChildFigures runEditorInChild(const QString& logPath, const QString& folder);

// The figures of one size beside their goals.
void printSize(const SizeFigures& size);
// Seconds per MB at the largest size against the next smaller one.
void printLinearity(const std::vector<SizeFigures>& sizes);

} // namespace e2e
