// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/measure.h"

#include "support/log_generator.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace quirna::bench {

// The steady clock, so a change of the system time cannot bend a measurement.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The colon keeps a field from matching a longer field name that starts with it. From "VmHWM:
    // 123456 kB" the first word after it gives 123456.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

void resetPeak() {
    // Writing "5" resets the kernel's peak resident size; when the file cannot be opened the peak
    // simply keeps its old value.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

QByteArray shellQuote(const QString& path) {
    QByteArray bytes = QFile::encodeName(path);
    // Each quote becomes close-quote, escaped quote, reopen: a'b comes out as 'a'\''b'.
    bytes.replace('\'', "'\\''");
    return '\'' + bytes + '\'';
}

double timeShell(const QByteArray& command) {
    // The whole line goes to bash as one quoted argument; pipefail makes a failing stage of a
    // pipeline fail the command, which std::system then reports as non-zero.
    const QByteArray full =
        "bash -c " + shellQuote(QString::fromLocal8Bit("set -o pipefail; " + command));
    const Clock::time_point start = Clock::now();
    if (std::system(full.constData()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.constData());
        std::exit(1);
    }
    return secondsSince(start);
}

std::vector<int> sizesFromArguments(int argc, char** argv, std::vector<int> otherwise) {
    std::vector<int> sizes;
    // A word that is not a number gives atoi's 0, so it becomes a size of 0 rather than being
    // skipped.
    for (int arg = 1; arg < argc; ++arg)
        sizes.push_back(std::atoi(argv[arg]));
    return sizes.empty() ? otherwise : sizes;
}

QString writeCp932Log(const QString& folder, int megabytes) {
    const QString path = QStringLiteral("%1/log_%2MB.txt").arg(folder).arg(megabytes);
    QFile file(path);
    // The size is computed in qsizetype, so 2,048 MB and more do not overflow an int.
    const QByteArray log = GenerateCp932Log(qsizetype(megabytes) * 1024 * 1024);
    if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    return path;
}

} // namespace quirna::bench
