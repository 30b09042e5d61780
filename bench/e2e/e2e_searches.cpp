// SPDX-License-Identifier: GPL-3.0-or-later
// The searches among e2e_bench's steps (Find, Count, Replace all, Keep and Drop lines, Go to
// line), each timed beside its grep or sed counterpart.
#include "e2e/e2e_steps.h"

#include "document/search/search_commands.h"
#include "support/bench_editor.h"
#include "ui/text_area/text_area.h"

#include <algorithm>
#include <cstdio>

using namespace quirna;

namespace e2e {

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

namespace {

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

} // namespace

void runSearches(ScriptedQtUi& ui, quirna::TextArea& textArea, const QString& textPath,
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

} // namespace e2e
