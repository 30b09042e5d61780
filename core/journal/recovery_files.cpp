// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal/recovery_files.h"

#include "core/platform/program_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quirna {

namespace {

// XDG_STATE_HOME counts only when it is set to an absolute path; an unset, empty or relative value
// falls back to ~/.local/state, as the XDG base directory rules ask.
QString stateHome() {
    const QByteArray xdg = qgetenv("XDG_STATE_HOME");
    const QString base = QFile::decodeName(xdg);
    if (!base.isEmpty() && !QDir::isRelativePath(base))
        return base;
    return QDir::homePath() + QStringLiteral("/.local/state");
}

// Every missing part made readable by the user alone.
bool makeFolder(const QString& folder) {
    // Builds the path one part at a time: "/a/b" tries mkdir on "/a", then "/a/b". A part that
    // already exists just fails mkdir, so only the isDir check at the end decides the result.
    QString sofar;
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        sofar += QLatin1Char('/') + part;
        ::mkdir(QFile::encodeName(sofar).constData(), 0700);
    }
    return QFileInfo(folder).isDir();
}

QString hostName() {
    // The zeroed buffer and a size one byte short keep the name NUL-terminated even when
    // gethostname cuts it short.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(name);
}

// Field 22 of /proc/PID/stat: the process's start, in clock ticks since boot. The command
// name (field 2) may hold spaces and parentheses, so counting starts after its last ")".
qint64 processStartTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Skips ") " after the last parenthesis, so a command name such as "a) b" cannot shift the
    // fields.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is field 3 (the state), so field 22 is fields[19].
    bool ok = false;
    // A short or unreadable line gives -1, the same "unknown" that a missing /proc file gives.
    const qint64 ticks = fields.size() > 19 ? fields[19].toLongLong(&ok) : -1;
    return ok ? ticks : -1;
}

} // namespace

// A missing program folder keeps no journals.
QString RecoveryFolder(const QString& programFolder) {
    if (!QFileInfo(programFolder).isDir())
        return QString();
    if (ProgramFolderTakesFiles(programFolder))
        return JoinProgramFolder(programFolder, QStringLiteral("recovery"));
    return JoinProgramFolder(JoinProgramFolder(stateHome(), QStringLiteral("quirna")),
                             QStringLiteral("recovery"));
}

bool MakeRecoveryFolder(const QString& folder) {
    // The "" that RecoveryFolder returns for a missing program folder is never made.
    return !folder.isEmpty() && makeFolder(folder);
}

QString LockPathOf(const QString& journalPath) {
    // "/r/x.journal" becomes "/r/x.lock"; a path without the suffix simply gets ".lock" added.
    QString path = journalPath;
    if (path.endsWith(kJournalSuffix))
        path.chop(kJournalSuffix.size());
    return path + kLockSuffix;
}

QString NewJournalPath(const QString& folder) {
    // The host, the pid and the time in milliseconds go into the name, so copies on other hosts
    // sharing the folder, or a later process given the same pid, name their journals apart.
    return JoinProgramFolder(folder, QStringLiteral("%1-%2-%3%4")
                                         .arg(hostName())
                                         .arg(::getpid())
                                         .arg(QDateTime::currentMSecsSinceEpoch())
                                         .arg(kJournalSuffix));
}

JournalLock OwnLock() {
    JournalLock lock;
    lock.pid = ::getpid();
    lock.host = hostName();
    // Stays -1 when /proc cannot be read; LockIsLive then judges by the pid alone.
    lock.startTicks = processStartTicks(lock.pid);
    return lock;
}

bool WriteOwnLock(const QString& journalPath, bool replaying) {
    const JournalLock lock = OwnLock();
    // Four lines (pid, host, start ticks, "replaying" or empty) in the order ReadLock reads them
    // back.
    const QByteArray text = QStringLiteral("%1\n%2\n%3\n%4\n")
                                .arg(lock.pid)
                                .arg(lock.host)
                                .arg(lock.startTicks)
                                .arg(replaying ? QStringLiteral("replaying") : QString())
                                .toUtf8();
    const QByteArray path = QFile::encodeName(LockPathOf(journalPath));
    const QByteArray temporary = path + ".new";
    // Written under ".new" and renamed over the lock, so a reader finds the old lock or the new
    // one whole, never half of one.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    if (!written || ::rename(temporary.constData(), path.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

std::optional<JournalLock> ReadLock(const QString& journalPath) {
    QFile file(LockPathOf(journalPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Missing lines read as empty through value(), so a short file still parses.
    const QList<QByteArray> lines = file.read(4096).split('\n');
    JournalLock lock;
    bool ok = false;
    lock.pid = lines.value(0).toLongLong(&ok);
    // A pid of 0 or below is refused: kill() with such a pid would probe a process group, not one
    // process.
    if (!ok || lock.pid <= 0)
        return std::nullopt;
    lock.host = QString::fromUtf8(lines.value(1));
    lock.startTicks = lines.value(2).toLongLong(&ok);
    if (!ok)
        lock.startTicks = -1;
    lock.replaying = lines.value(3) == "replaying";
    return lock;
}

bool LockIsLive(const JournalLock& lock) {
    if (lock.host != hostName())
        return true;
    // Signal 0 only checks that the process exists. EPERM means it exists but belongs to another
    // user, so it still counts as running.
    if (::kill(pid_t(lock.pid), 0) != 0 && errno != EPERM)
        return false;
    const qint64 started = processStartTicks(lock.pid);
    // When either start time is unknown the running pid is enough. When both are known they must
    // match, so a reused pid reads as not live.
    return lock.startTicks < 0 || started < 0 || started == lock.startTicks;
}

QStringList JournalFiles(const QString& folder) {
    QStringList paths;
    // QDir::Time sorts newest first; Reversed turns that into oldest first.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {QStringLiteral("*") + kJournalSuffix}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& entry : entries)
        paths << entry.filePath();
    return paths;
}

void SyncFolderOf(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    // The folder is opened read-only only so that it can be fsynced; if it cannot be opened,
    // nothing is synced.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void RemoveJournal(const QString& journalPath) {
    // Both removals are tried even if the first one fails, and their results are ignored.
    QFile::remove(journalPath);
    QFile::remove(LockPathOf(journalPath));
}

} // namespace quirna
