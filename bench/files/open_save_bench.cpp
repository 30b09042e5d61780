// SPDX-License-Identifier: GPL-3.0-or-later
// Times Open and Save of CP932 logs of 1, 10 and 100 MB through the file commands, beside
// `cat FILE > /dev/null` and `cp` of the same file, all in one run on the same folder.
// Usage: open_save_bench [folder]   (default: the system's temporary folder)

#include "core/files/record_files.h"
#include "document/files/file_commands.h"
#include "support/log_generator.h"
#include "support/measure.h"
#include "support/utf8_memory_ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace quirna;

// The in-memory window, answering the file dialogs with the next path.
class ScriptedUi : public bench::Utf8MemoryUi {
  public:
    // The path every file dialog returns; the timed steps set it before each run, since each Open
    // or Save asks for it again.
    QString nextPath;
    int messages = 0;
    QString ShowFileDialog(const FileDialogRequest&) override { return nextPath; }
    // Every message is echoed to stderr and answered msg::kYes, so a command that asks a question
    // goes on without stopping the run.
    int ShowMessage(const QString& text, int, const std::optional<QString>&) override {
        ++messages;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return msg::kYes;
    }
};

constexpr int kRuns = 3;

// The median, in milliseconds, of kRuns (three) calls of work.
template <typename F> double medianMs(F&& work) {
    return bench::medianMs(kRuns, work);
}

// A failing command is only reported; its time still counts in the median.
void runShell(const QByteArray& command) {
    if (std::system(command.constData()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.constData());
}

void benchOneSize(const QDir& folder, int megabytes) {
    const QString source = folder.filePath(QStringLiteral("log_%1mb.txt").arg(megabytes));
    const QString copy = folder.filePath(QStringLiteral("cp_%1mb.txt").arg(megabytes));
    const QString saved = folder.filePath(QStringLiteral("saved_%1mb.txt").arg(megabytes));
    // The size is computed in qsizetype, so 100 gives 104,857,600 bytes.
    const QByteArray log = bench::GenerateCp932Log(qsizetype(megabytes) * 1024 * 1024);
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
    }

    // cat and cp give the floors for reading the file and for reading and writing it on the same
    // folder.
    const double catMs =
        medianMs([&] { runShell("cat " + bench::shellQuote(source) + " > /dev/null"); });
    const double cpMs = medianMs(
        [&] { runShell("cp " + bench::shellQuote(source) + ' ' + bench::shellQuote(copy)); });

    // A fresh window, record list and state for each size, so nothing from a smaller size carries
    // over.
    ScriptedUi ui;
    ui.programFolder = folder.path();
    RecordFiles files;
    mdl_Function state;
    FileCommands commands(ui, files, state);

    const double openMs = medianMs([&] {
        ui.nextPath = source;
        commands.subOpen();
    });
    // The UTF-8 text the last Open left in the in-memory window, printed as "text bytes".
    const qsizetype chars = ui.utf8.size();
    const double saveMs = medianMs([&] {
        ui.nextPath = saved;
        commands.subSave(1);
    });

    // VmHWM is the process's peak resident size in kB, shown in MB; it never falls, so each row
    // shows the peak of the run so far.
    std::printf("%4d MB  %9.1f  %9.1f  %9.1f  %9.1f  %10lld  %9lld  %7ld\n", megabytes, catMs, cpMs,
                openMs, saveMs, static_cast<long long>(chars),
                static_cast<long long>(QFileInfo(saved).size()), (bench::statusKb("VmHWM") / 1024));
    std::fflush(stdout);
    // The files are removed after each size, so a given folder does not fill up with them.
    QFile::remove(source);
    QFile::remove(copy);
    QFile::remove(saved);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    // Without an argument, the QTemporaryDir's folder is used, and it is removed when main
    // returns.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path());
    std::printf("folder %s; median of %d runs, times in ms\n", qPrintable(folder.path()), kRuns);
    std::printf("size     %9s  %9s  %9s  %9s  %10s  %9s  %7s\n", "cat", "cp", "Open", "Save",
                "text bytes", "saved B", "peakMB");
    for (const int megabytes : {1, 10, 100})
        benchOneSize(folder, megabytes);
    return 0;
}
