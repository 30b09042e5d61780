// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace quirna {

// The program's own settings file, beside QUIRNA.INI (which keeps its one line): what the
// view menu sets and the recent files. A JSON object in UTF-8, so any path fits:
//   {"lineNumbers": false, "zoom": 0, "font": "", "recentFiles": ["/path", ...]}
inline const QString kViewSettingsFileName = QStringLiteral("quirna-view.json");

struct ViewSettings {
    // Scintilla's zoom: points added to every font's size.
    static constexpr int kMinZoom = -10;
    static constexpr int kMaxZoom = 20;

    bool lineNumbers = false;
    int zoom = 0;
    QString font;            // QFont::toString() of the text area's font; "": the platform's
    QStringList recentFiles; // newest first

    bool operator==(const ViewSettings&) const = default;
};

// The file a run reads: the one it writes where there is one, else the one beside
// QUIRNA.INI where that is read from (a read-only program folder's).
QString ViewSettingsFileToRead(const QString& programFolder);
// The file a change is written to: beside the QUIRNA.INI that the unload step writes.
QString ViewSettingsFileToWrite(const QString& programFolder);

// The settings in `path`. A missing, unreadable or damaged file gives the defaults, and a
// field of the wrong kind its default: none of it stops the program.
ViewSettings ReadViewSettings(const QString& path);

// Writes the settings to `path` through a temporary file renamed over it, so the old file
// stays whole until the new one is. Returns "" or why it failed.
QString WriteViewSettings(const QString& path, const ViewSettings& settings);

} // namespace quirna
