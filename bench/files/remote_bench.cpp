// SPDX-License-Identifier: GPL-3.0-or-later
// Times Open and Save of a CP932 log on a loopback sshd made for the run, through the file
// commands and SFTP, beside `ssh host cat FILE | iconv -f CP932 -t UTF-8 > /dev/null` and
// `iconv -f UTF-8 -t CP932 FILE | ssh host 'cat > FILE.new'`, in the same run. Each timed step
// logs in afresh, as the references do.
// Usage: remote_bench [MEGABYTES]   (default 100)

#include "core/files/record_files.h"
#include "core/files/remote/remote_sessions.h"
#include "document/files/file_commands.h"
#include "support/measure.h"
#include "support/sshd_server.h"
#include "support/utf8_memory_ui.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

using namespace quirna;

class ScriptedUi : public bench::Utf8MemoryUi {
  public:
    int ShowMessage(const QString& text, int, const std::optional<QString>&) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return msg::kYes;
    }
};

constexpr int kRuns = 3;

// Each run logs in afresh, as the references' ssh does.
template <typename F> double medianMs(F&& work) {
    return bench::medianMs(kRuns, work, [] { CloseRemoteSessions(); });
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A command for the remote shell, quoted once for it and once for ours.
QByteArray remoteCommand(const char* command, const QString& path) {
    return bench::shellQuote(QString::fromLatin1(command) +
                             QString::fromLocal8Bit(bench::shellQuote(path)));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 100;
    test::SshdServer server;
    if (!server.error().isEmpty()) {
        std::fprintf(stderr, "sshd: %s\n", qPrintable(server.error()));
        return 1;
    }
    SetRemoteSshCommand(server.command());
    const QString file = bench::writeCp932Log(server.files(), megabytes);
    const QString utf8File = server.files() + QStringLiteral("/local-utf8.txt");
    const QByteArray ssh = "ssh -F " + bench::shellQuote(server.command().options.at(1)) + ' ' +
                           QByteArray(test::SshdServer::kHost) + ' ';

    const double catMs = medianMs([&] {
        bench::timeShell(ssh + remoteCommand("cat ", file) +
                         " | iconv -f CP932 -t UTF-8 > /dev/null");
    });

    ScriptedUi ui;
    RecordFiles files;
    mdl_Function state;
    FileCommands commands(ui, files, state);
    const QString remote = QString::fromLatin1(test::SshdServer::kHost) + u':' + file;
    const double openMs = medianMs([&] { commands.OpenDocument(remote); });
    writeFile(utf8File, ui.utf8 + "\r\n");

    const double pipeMs = medianMs([&] {
        bench::timeShell("iconv -f UTF-8 -t CP932 " + bench::shellQuote(utf8File) + " | " + ssh +
                         remoteCommand("cat > ", file + QStringLiteral(".new")));
    });
    const double saveMs = medianMs([&] {
        state.intDocChanged = kTrue;
        commands.subSave(0);
    });
    const bool same = [&] {
        QFile a(file), b(file + QStringLiteral(".new"));
        return a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) &&
               a.readAll() == b.readAll();
    }();

    std::printf("%d MB CP932 log over loopback sshd; median of %d runs, ms\n", megabytes, kRuns);
    std::printf("Open  %9.1f   ssh cat | iconv     %9.1f   ratio %.2f\n", openMs, catMs,
                openMs / catMs);
    std::printf("Save  %9.1f   iconv | ssh cat >   %9.1f   ratio %.2f   (same bytes: %s)\n", saveMs,
                pipeMs, saveMs / pipeMs, same ? "yes" : "NO");
    CloseRemoteSessions();
    return 0;
}
