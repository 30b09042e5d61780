// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/settings/view_settings.h"

#include "core/platform/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace quirna {

namespace {

// Key names shared by the reader and the writer, so each value is read back from the same key it
// was written under.
const QString kLineNumbers = QStringLiteral("lineNumbers");
const QString kZoom = QStringLiteral("zoom");
const QString kFont = QStringLiteral("font");
const QString kRecentFiles = QStringLiteral("recentFiles");

// Far more than any real file holds: a bigger one is not ours, and is not read whole.
constexpr qint64 kLargestFile = 1 << 20;

// Keeps the folder of the given QUIRNA.INI path and swaps in the view settings file name, so the
// two files always share a folder.
QString besideSettingsFile(const QString& settingsFile) {
    return QFileInfo(settingsFile).dir().filePath(kViewSettingsFileName);
}

// A missing key or a value of the wrong kind falls back to the struct's default: toBool(false),
// toInt(0) and toString() give false, 0 and "".
ViewSettings fromJson(const QJsonObject& object) {
    ViewSettings settings;
    settings.lineNumbers = object.value(kLineNumbers).toBool(false);
    // A stored zoom outside the range is moved to the nearest limit: 35 becomes 20, and -40
    // becomes -10.
    settings.zoom =
        std::clamp(object.value(kZoom).toInt(0), ViewSettings::kMinZoom, ViewSettings::kMaxZoom);
    settings.font = object.value(kFont).toString();
    // Entries that are not strings, and empty strings, are skipped in their original order; a
    // missing or non-array value gives an empty list.
    for (const QJsonValue& path : object.value(kRecentFiles).toArray())
        if (path.isString() && !path.toString().isEmpty())
            settings.recentFiles << path.toString();
    return settings;
}

} // namespace

// Prefers the file this run writes, so once a change has been saved it is the one read; only
// before that does the run fall back to the file beside the QUIRNA.INI being read.
QString ViewSettingsFileToRead(const QString& programFolder) {
    const QString own = ViewSettingsFileToWrite(programFolder);
    if (QFileInfo::exists(own))
        return own;
    return besideSettingsFile(SettingsFileToRead(programFolder));
}

QString ViewSettingsFileToWrite(const QString& programFolder) {
    return besideSettingsFile(SettingsFileToWrite(programFolder));
}

// A file that cannot be opened, or is larger than the limit, is never parsed and gives the
// defaults.
ViewSettings ReadViewSettings(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile)
        return {};
    // A parse error gives a null document, which isObject() rejects, as it rejects a top-level
    // array, so both give the defaults.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kLargestFile));
    return document.isObject() ? fromJson(document.object()) : ViewSettings{};
}

// All four keys are always written, even when they hold default values.
QString WriteViewSettings(const QString& path, const ViewSettings& settings) {
    QJsonObject object;
    object.insert(kLineNumbers, settings.lineNumbers);
    object.insert(kZoom, settings.zoom);
    object.insert(kFont, settings.font);
    object.insert(kRecentFiles, QJsonArray::fromStringList(settings.recentFiles));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // QSaveFile keeps any write error to itself, so a failed write shows up as a false commit and
    // leaves the old file in place.
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return file.errorString();
    // The empty string is the success value that callers test for.
    return {};
}

} // namespace quirna
