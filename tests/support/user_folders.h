// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QTemporaryDir>

namespace quirna::test {

// Points $XDG_CONFIG_HOME and $XDG_CACHE_HOME into a fresh temporary folder for the life of the
// object, so that a test sees only the user files it made itself.
class ScopedUserFolders {
  public:
    ScopedUserFolders()
        : savedConfig_(qgetenv("XDG_CONFIG_HOME")), savedCache_(qgetenv("XDG_CACHE_HOME")) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("config"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("cache"))));
    }
    ~ScopedUserFolders() {
        qputenv("XDG_CONFIG_HOME", savedConfig_);
        qputenv("XDG_CACHE_HOME", savedCache_);
    }
    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path(const QString& relative) const { return dir_.filePath(relative); }
    // Where the program keeps the settings file and the work file in these folders.
    QString settingsFile() const { return path(QStringLiteral("config/quirna/QUIRNA.INI")); }
    QString cacheFolder() const { return path(QStringLiteral("cache/quirna")); }

  private:
    QTemporaryDir dir_;
    QByteArray savedConfig_, savedCache_;
};

} // namespace quirna::test
