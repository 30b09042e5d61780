// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace quirna {
namespace {

std::atomic<FolderProbe> folderProbe{nullptr};

enum class UserFolder { Config, Cache };

// $XDG_CONFIG_HOME/quirna or $XDG_CACHE_HOME/quirna; a relative setting is ignored, as the
// base-directory convention asks.
QString userFolder(UserFolder kind) {
    const bool config = kind == UserFolder::Config;
    QString base = QStandardPaths::writableLocation(config ? QStandardPaths::GenericConfigLocation
                                                           : QStandardPaths::GenericCacheLocation);
    if (QDir::isRelativePath(base))
        base = QDir::homePath() + (config ? QStringLiteral("/.config") : QStringLiteral("/.cache"));
    return JoinProgramFolder(base, QStringLiteral("quirna"));
}

// Makes the folder with every missing parent, each readable by the user alone as the
// base-directory convention asks. A folder that cannot be made is left to the file's own
// creation to report, with its full path.
QString madeUserFolder(UserFolder kind) {
    const QString folder = userFolder(kind);
    if (QFileInfo(folder).isDir())
        return folder;
    QString sofar;
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        sofar += QLatin1Char('/') + part;
        ::mkdir(QFile::encodeName(sofar).constData(), 0700);
    }
    return folder;
}

} // namespace

QString JoinProgramFolder(const QString& programFolder, const QString& name) {
    if (programFolder.endsWith(QLatin1Char('/')))
        return programFolder + name;
    return programFolder + QLatin1Char('/') + name;
}

// Making a file is the one honest question: root passes every permission check yet not a
// read-only mount, and access(W_OK) misses what only the file system decides.
int ProbeFolder(const QString& folder) {
    QByteArray name =
        QFile::encodeName(JoinProgramFolder(folder, QStringLiteral(".quirna-XXXXXX")));
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    ::close(fd);
    ::unlink(name.constData());
    return 0;
}

FolderProbe SetFolderProbe(FolderProbe probe) {
    return folderProbe.exchange(probe);
}

bool ProgramFolderTakesFiles(const QString& programFolder) {
    const FolderProbe probe = folderProbe.load();
    const int error = probe ? probe(programFolder) : ProbeFolder(programFolder);
    return error != EROFS && error != EACCES && error != EPERM;
}

QString WorkFilePath(const QString& programFolder) {
    if (ProgramFolderTakesFiles(programFolder))
        return JoinProgramFolder(programFolder, kWorkFileName);
    return JoinProgramFolder(madeUserFolder(UserFolder::Cache), kWorkFileName);
}

QString SettingsFileToWrite(const QString& programFolder) {
    if (ProgramFolderTakesFiles(programFolder))
        return JoinProgramFolder(programFolder, kSettingsFileName);
    return JoinProgramFolder(madeUserFolder(UserFolder::Config), kSettingsFileName);
}

QString SettingsFileToRead(const QString& programFolder) {
    const QString beside = JoinProgramFolder(programFolder, kSettingsFileName);
    if (ProgramFolderTakesFiles(programFolder))
        return beside;
    const QString own = JoinProgramFolder(userFolder(UserFolder::Config), kSettingsFileName);
    return QFileInfo::exists(own) || !QFileInfo::exists(beside) ? own : beside;
}

} // namespace quirna
