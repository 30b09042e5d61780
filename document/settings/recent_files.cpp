// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/settings/recent_files.h"

#include <QDir>

namespace quirna {

namespace {

// A local path (an absolute one) is kept clean ("a/../b" is "b"); any other name (a remote one,
// user@host:path) is kept as it was given.
QString cleanPath(const QString& path) {
    return path.startsWith(QLatin1Char('/')) ? QDir::cleanPath(path) : path;
}

} // namespace

RecentFiles::RecentFiles(const QStringList& paths) {
    for (auto it = paths.crbegin(); it != paths.crend(); ++it)
        add(*it);
}

bool RecentFiles::add(const QString& path) {
    const QString clean = cleanPath(path);
    if (clean.isEmpty() || (!paths_.isEmpty() && paths_.front() == clean))
        return false;
    paths_.removeAll(clean);
    paths_.prepend(clean);
    if (paths_.size() > kLimit)
        paths_.resize(kLimit);
    return true;
}

bool RecentFiles::remove(const QString& path) {
    return paths_.removeAll(cleanPath(path)) > 0;
}

bool RecentFiles::clear() {
    if (paths_.isEmpty())
        return false;
    paths_.clear();
    return true;
}

} // namespace quirna
