// SPDX-License-Identifier: GPL-3.0-or-later
// e2e_bench's goals for 100 MB and 1 GB logs and its report of each size against them.
#include "e2e/e2e_steps.h"

#include <algorithm>
#include <cstdio>

namespace e2e {

namespace {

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

} // namespace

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

} // namespace e2e
