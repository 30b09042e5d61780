// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace quirna {

// The documents last opened or saved, newest first, each path once and at most kLimit of them.
// Local paths (absolute, as Open gives them) are kept clean, so one file reached two ways is one
// entry; other names are kept as given.
class RecentFiles {
  public:
    static constexpr qsizetype kLimit = 10;

    // A list as the settings file kept it: empty, repeated and surplus entries are dropped.
    explicit RecentFiles(const QStringList& paths = {});

    // Puts `path` on top, out of its old place; the oldest entry beyond the limit goes. Each
    // returns whether the list changed.
    bool add(const QString& path);
    bool remove(const QString& path);
    bool clear();

    const QStringList& paths() const { return paths_; }

  private:
    QStringList paths_;
};

} // namespace quirna
