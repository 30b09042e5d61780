// Generated CP932 logs of 1, 10 and 100 MB (or 1000 MB when asked) end to end on the real,
// offscreen text area: Open, Save As, Reverse, Tail cut and Line insert, each with its time, its
// own peak memory and the memory left afterwards, beside cat, cp and iconv on the same files in
// the same run. Each step is set against its shell counterpart (Open against
// iconv -f CP932 -t UTF-8, Save against iconv -f UTF-8 -t CP932, each transformation against
// iconv | tac | iconv) and against the goals for 100 MB and 1 GB logs.
//   e2e_bench [runs] [megabytes...] [encodings...]
//   (default: 1 run; 1 10 100; CP932; e.g. e2e_bench 1 100 1000 EUC-JP ISO-2022-JP UTF-16LE)
// A log in another encoding than CP932 is the CP932 log converted by iconv (characters that
// encoding lacks dropped), set against iconv from and to that encoding; the time detection takes
// on it is set against Open's.
// The editor's steps run in a forked child, one child per run and size, in the order Open,
// Save, Reverse, Tail cut, Line insert, so the child's peak over Open, Save and Reverse is what
// one editor process needs for them.

#include "core/encoding/detection_ahead.h"
#include "core/encoding/encoding_detection.h"
#include "core/failure.h"
#include "core/log_transformations.h"
#include "core/record_files.h"
#include "document/file_commands.h"
#include "document/mdl_function.h"
#include "support/log_generator.h"
#include "support/measure.h"
#include "ui/qt_ui_services.h"
#include "ui/text_area.h"

#include <QApplication>
#include <QFile>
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

// The real interface services, with the dialogs answered by the script.
class ScriptedQtUi : public QtUiServices {
  public:
    using QtUiServices::QtUiServices;
    QString nextPath;
    QString folder;

    QString ShowFileDialog(const FileDialogRequest&) override { return nextPath; }
    QString PromptText(const QString&, const QString&, const QString&) override {
        return QStringLiteral("(");
    }
    int ShowMessage(const QString& text, int, const std::optional<QString>&) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return msg::kYes;
    }
    QString ProgramFolder() override { return folder; }
};

enum Step { kOpen, kSave, kReverse, kTailcut, kLineins, kStepCount };
const char* const kStepNames[kStepCount] = {"Open", "Save", "Reverse", "Tailcut", "Lineins"};

struct StepFigures {
    double seconds = 0;
    long peakKb = 0;  // the process's peak resident size during the step
    long afterKb = 0; // resident size once the step is done
};

struct ChildFigures {
    std::array<StepFigures, kStepCount> steps;
    long startKb = 0; // resident size before Open, the window shown
    qint64 textBytes = 0;
    qint64 savedBytes = 0;
};

template <typename F> StepFigures measureStep(F&& step) {
    resetPeak();
    const Clock::time_point start = Clock::now();
    step();
    // The window repaints after the command before the user sees its result.
    QCoreApplication::processEvents();
    StepFigures figures;
    figures.seconds = secondsSince(start);
    figures.peakKb = statusKb("VmHWM");
    figures.afterKb = statusKb("VmRSS");
    return figures;
}

ChildFigures runEditor(const QString& logPath, const QString& folder) {
    int argc = 1;
    char name[] = "e2e_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QMainWindow window;
    auto* textArea = new TextArea(&window);
    window.setCentralWidget(textArea);
    window.resize(800, 600);
    window.show();
    QCoreApplication::processEvents();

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
    const QString savedPath = folder + QStringLiteral("/saved.txt");
    figures.steps[kSave] = measureStep([&] {
        ui.nextPath = savedPath;
        commands.subSave(1);
    });
    figures.savedBytes = QFile(savedPath).size();
    QFile::remove(savedPath);
    figures.steps[kReverse] = measureStep([&] { subReverse(ui, files, state.encoding); });
    figures.steps[kTailcut] = measureStep([&] { subTailcut(ui, files, state.encoding); });
    figures.steps[kLineins] = measureStep([&] { subLineins(ui, files, state.encoding); });
    return figures;
}

ChildFigures runEditorInChild(const QString& logPath, const QString& folder) {
    return runInChild<ChildFigures>([&] { return runEditor(logPath, folder); },
                                    QStringLiteral("the editor's steps on ") + logPath);
}

// ---- the shell's tools -----------------------------------------------------------------------

enum Tool { kCat, kCp, kDecode, kPipeline, kEncode, kToolCount };
const char* const kToolNames[kToolCount] = {"cat", "cp", "iconv-dec", "pipeline", "iconv-enc"};

std::array<double, kToolCount> timeTools(const QString& logPath, const QString& utf8Path,
                                         const QString& copyPath, int runs,
                                         const QByteArray& encoding) {
    const QByteArray log = shellQuote(logPath);
    const QByteArray commands[kToolCount] = {
        "cat " + log + " > /dev/null",
        "cp " + log + ' ' + shellQuote(copyPath),
        "iconv -f " + encoding + " -t UTF-8 " + log + " > /dev/null",
        "iconv -f " + encoding + " -t UTF-8 " + log + " | tac | iconv -f UTF-8 -t " + encoding +
            " > /dev/null",
        "iconv -f UTF-8 -t " + encoding + ' ' + shellQuote(utf8Path) + " > /dev/null",
    };
    std::array<double, kToolCount> best;
    best.fill(1e30);
    for (int run = 0; run < runs; ++run)
        for (int tool = 0; tool < kToolCount; ++tool)
            best[tool] = std::min(best[tool], timeShell(commands[tool]));
    return best;
}

// ---- one size --------------------------------------------------------------------------------

struct SizeFigures {
    QByteArray encoding;  // iconv's name
    double detection = 0; // seconds
    int megabytes = 0;
    std::array<double, kToolCount> tools{};
    ChildFigures editor;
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

// What detection costs as Open makes it: at the start, then at the first byte that asks.
double timeDetection(const QString& logPath) {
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
            encoding = DetectEncodingAhead(file, offset + at);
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
    figures.tools = timeTools(logPath, utf8Path, copyPath, std::max(runs, 3), encoding);
    figures.detection = timeDetection(logPath);
    figures.editor = bestEditor(logPath, folder, runs);
    for (const QString& path : {logPath, utf8Path, copyPath})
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

double stepGoal(const Goals& goals, int step) {
    return step == kOpen ? goals.open : step == kSave ? goals.save : goals.transformation;
}

const char* verdict(bool met) {
    return met ? "ok" : "MISS";
}

// ---- report ----------------------------------------------------------------------------------

double mb(long kb) {
    return double(kb) / 1024.0;
}

double goalBase(const SizeFigures& size, int step) {
    switch (step) {
    case kOpen:
        return size.tools[kDecode];
    case kSave:
        return size.tools[kEncode];
    default:
        return size.tools[kPipeline];
    }
}

const char* goalBaseName(int step) {
    return step == kOpen ? "iconv-dec" : step == kSave ? "iconv-enc" : "pipeline";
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
        std::printf("   %-10s %8.3f s %8.4f s/MB\n", kToolNames[tool], size.tools[tool],
                    size.tools[tool] / size.megabytes);
    std::printf("   %-8s %8s %8s %9s %6s %6s %5s %8s %8s\n", "step", "s", "s/MB", "vs", "ratio",
                "goal", "", "peak MB", "after MB");
    for (int step = 0; step < kStepCount; ++step) {
        const StepFigures& figures = size.editor.steps[step];
        const double ratio = figures.seconds / goalBase(size, step);
        const double goal = goals.name ? stepGoal(goals, step) : 0;
        std::printf("   %-8s %8.3f %8.4f %9s %6.2f ", kStepNames[step], figures.seconds,
                    figures.seconds / size.megabytes, goalBaseName(step), ratio);
        if (goal > 0)
            std::printf("%5.1fx %5s", goal, verdict(ratio <= goal));
        else
            std::printf("%6s %5s", "-", "");
        std::printf(" %8.0f %8.0f\n", mb(figures.peakKb), mb(figures.afterKb));
    }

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
    for (int arg = 2; arg < argc; ++arg) {
        if (std::atoi(argv[arg]) > 0)
            sizes.push_back(std::atoi(argv[arg]));
        else
            encodings.push_back(argv[arg]);
    }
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
