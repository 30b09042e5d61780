// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quirna {

inline const QString kJournalSuffix = QStringLiteral(".journal");
inline const QString kLockSuffix = QStringLiteral(".lock");

// Where the journals of unsaved work lie: "recovery" beside work.dat when the program folder
// takes files, else $XDG_STATE_HOME/quirna/recovery (~/.local/state/quirna/recovery). Never beside
// the user's document: a journal there would be one more file in the user's folder, and the
// folder may be read-only. "" when the program folder does not exist. Nothing is made here: a
// run that leaves no unsaved work leaves no folder either.
QString RecoveryFolder(const QString& programFolder);
// Makes the folder with its missing parents (mode 0700); false when it cannot.
bool MakeRecoveryFolder(const QString& folder);

// A journal's lock file: which process keeps the journal. The journal is written only while its
// lock names a running process; a journal whose lock names none was left by a crash.
struct JournalLock {
    qint64 pid = 0;
    QString host;
    qint64 startTicks = -1; // the process's start time (/proc/PID/stat), -1 unknown
    bool replaying = false; // the process was replaying the journal
};

QString LockPathOf(const QString& journalPath);
// A new journal's path in the folder, named after this process.
QString NewJournalPath(const QString& folder);
// This process's lock for the journal, written whole at once (a new file renamed over the old).
// False when it cannot be written.
bool WriteOwnLock(const QString& journalPath, bool replaying);
std::optional<JournalLock> ReadLock(const QString& journalPath);
JournalLock OwnLock();
// Whether a running process holds the lock. A lock of this host is live while its process runs
// and started when the lock says (a process id taken over by another program does not hold it).
// A lock of another host is taken as live: that host may be running QUIRNA on a shared home
// folder, and nothing here can tell; its journal is never offered here.
bool LockIsLive(const JournalLock& lock);
// The journals in the folder, oldest first.
QStringList JournalFiles(const QString& folder);
// Makes the folder's entries durable (fsync of the folder): a file just created or renamed there
// is then found after a power cut.
void SyncFolderOf(const QString& path);
// Removes the journal and its lock.
void RemoveJournal(const QString& journalPath);

} // namespace quirna
