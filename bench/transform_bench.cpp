// Times the three log transformations, work file included, on generated CP932 logs of 1, 10
// and 100 MB, beside `iconv | tac | iconv` on the same file, and shows each case's peak memory.
// Each case runs in a child process, so its peak memory is its own.

#include "core/failure.h"
#include "core/log_transformations.h"
#include "support/log_generator.h"
#include "tests/support/memory_ui_services.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace quirna;

namespace {

using Clock = std::chrono::steady_clock;
using Command = void (*)(UiServices&, RecordFiles&, TextEncoding);

// One row of main's table: the name printed in the results, and the command it runs.
struct Transformation {
    const char* name;
    Command command;
};

// Sent from the child to the parent through a pipe as raw bytes (write of sizeof m), so it must
// keep only plain fields.
struct Measurement {
    double seconds = 0;
    long baselineKb = 0; // the process with the log loaded into the text area
    // VmHWM after the command; it includes the baseline, which main subtracts for the +peak
    // column.
    long peakKb = 0;
};

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field) {
    // Without /proc, or without the field, the figure reads 0 rather than failing the run.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    // For example, the line "VmRSS:   123456 kB" loses the prefix, is trimmed to "123456 kB", and
    // its first word gives 123456.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Starts the peak (VmHWM) afresh at the present size, so that loading the log does not count.
void resetPeak() {
    // If the write fails, nothing is reported, and the peak then also counts the memory of loading
    // the log.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs in the child: load the log as Open would, then time the whole command.
Measurement measureHere(const Transformation& transformation, const QString& logPath,
                        const QString& folder) {
    test::MemoryUiServices ui;
    ui.programFolder = folder;
    {
        QFile file(logPath);
        // Exit codes 2 and 3 only make the parent's status non-zero; the parent then reports the
        // failure and stops.
        if (!file.open(QIODevice::ReadOnly))
            std::_Exit(2);
        ui.text = decodeText(file.readAll(), TextEncoding::Cp932);
    }
    RecordFiles files;
    Measurement m;
    // The reset comes after loading and just before the baseline, so the peak and +peak cover only
    // the command.
    resetPeak();
    m.baselineKb = statusKb("VmRSS");
    const Clock::time_point start = Clock::now();
    try {
        transformation.command(ui, files, TextEncoding::Cp932);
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
    // The pipe carries one Measurement from the child back to the parent.
    int channel[2];
    if (pipe(channel) != 0)
        std::exit(1);
    // Flushing before the fork keeps buffered output from being copied into the child.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const Measurement m = measureHere(transformation, logPath, folder);
        const bool sent = write(channel[1], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
        // _Exit ends the child without running the exit handlers or destructors it inherited from
        // the parent.
        std::_Exit(sent ? 0 : 1);
    }
    close(channel[1]);
    Measurement m;
    // A short read, as when the child dies before writing, counts as a failure.
    const bool received = read(channel[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed on %s\n", transformation.name, qPrintable(logPath));
        std::exit(1);
    }
    return m;
}

double timePipeline(const QString& logPath) {
    // pipefail makes a failing iconv give the pipeline a non-zero status; the result goes to
    // /dev/null, so only the time counts.
    const QByteArray command = "bash -c 'set -o pipefail; iconv -f CP932 -t UTF-8 \"" +
                               QFile::encodeName(logPath) +
                               "\" | tac | iconv -f UTF-8 -t CP932 > /dev/null'";
    const Clock::time_point start = Clock::now();
    if (std::system(command.constData()) != 0) {
        std::fprintf(stderr, "the pipeline failed on %s\n", qPrintable(logPath));
        std::exit(1);
    }
    return secondsSince(start);
}

// The best of a few runs, for the command and the pipeline alike.
constexpr int kRuns = 3;

double bestPipeline(const QString& logPath) {
    // The huge starting value makes the first run always the best so far.
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run)
        best = std::min(best, timePipeline(logPath));
    return best;
}

Measurement bestCourse(const Transformation& transformation, const QString& logPath,
                       const QString& folder) {
    // The fastest run is kept whole, so its peak figures come from that run and are not the lowest
    // peak seen.
    Measurement best;
    best.seconds = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        const Measurement m = measureInChild(transformation, logPath, folder);
        if (m.seconds < best.seconds)
            best = m;
    }
    return best;
}

QString writeLog(const QString& folder, int megabytes) {
    // For example, a folder /tmp/x and 10 give "/tmp/x/log_10MB.txt".
    const QString path = QStringLiteral("%1/log_%2MB.txt").arg(folder).arg(megabytes);
    QFile file(path);
    // The cast comes before the multiplication, so large sizes do not overflow int.
    const QByteArray log = bench::GenerateCp932Log(qsizetype(megabytes) * 1024 * 1024);
    if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    return path;
}

} // namespace

int main() {
    // The folder and anything left in it are removed when it goes out of scope.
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
    for (int megabytes : {1, 10, 100}) {
        const QString logPath = writeLog(folder.path(), megabytes);
        // The pipeline is timed once for each size and shared by all three commands for their
        // ratio.
        const double pipeline = bestPipeline(logPath);
        for (const Transformation& transformation : transformations) {
            const Measurement m = bestCourse(transformation, logPath, folder.path());
            std::printf("%4dMB %-8s %10.3f %10.3f %7.2f %9.4f %9.1f %9.1f\n", megabytes,
                        transformation.name, m.seconds, pipeline, m.seconds / pipeline,
                        m.seconds / megabytes, m.peakKb / 1024.0,
                        (m.peakKb - m.baselineKb) / 1024.0);
        }
        // Each log is deleted once all three commands have run on it, so at most one log is on
        // disk at a time.
        QFile::remove(logPath);
    }
    return 0;
}
