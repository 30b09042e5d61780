// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/remote/recent_remote_logs.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace quirna {

// An empty `folder` falls back to a "quirna" folder under the user's generic configuration
// location; tests can pass a folder of their own instead.
RecentRemoteLogs::RecentRemoteLogs(QString folder) {
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/quirna");
    path_ = folder + QStringLiteral("/remote_logs.txt");
}

QStringList RecentRemoteLogs::names() const {
    QFile file(path_);
    // A missing or unreadable file is not an error: it gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 64 KiB and splits on newlines, skipping empty parts, so the trailing newline
    // that remember() writes adds no blank name.
    QStringList names = QString::fromUtf8(file.read(64 * 1024)).split(u'\n', Qt::SkipEmptyParts);
    return names.mid(0, kKept);
}

void RecentRemoteLogs::remember(const QString& name) {
    // Removing the name and then prepending it keeps each name once and puts it first: remembering
    // "b" with "a,b,c" gives "b,a,c".
    QStringList names = this->names();
    names.removeAll(name);
    names.prepend(name);
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old list only on commit(), so a write
    // that fails partway leaves the previous list as it was.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write((names.mid(0, kKept).join(u'\n') + u'\n').toUtf8());
    file.commit();
}

} // namespace quirna
