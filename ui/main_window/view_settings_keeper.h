// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/settings/recent_files.h"
#include "document/settings/view_settings.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace quirna {

// Keeps the view settings and the recent files as the program's own settings file holds them:
// read once at start (a damaged or unreadable file gives the defaults), and written whole
// shortly after each change, a burst of changes (the wheel's zoom steps) in one write, and at
// the latest when the keeper goes. A write that fails is told once a run.
class ViewSettingsKeeper : public QObject {
    Q_OBJECT
  public:
    // Tells of a failed write; returns whether the user was told (else the next failure tells).
    using FailureHandler = std::function<bool(const QString& path, const QString& error)>;

    // The settings file's folder follows the program folder's rules, asked afresh at each write.
    explicit ViewSettingsKeeper(const QString& programFolder, QObject* parent = nullptr);
    ~ViewSettingsKeeper() override;

    const ViewSettings& settings() const { return settings_; }
    const QStringList& recentFiles() const { return recent_.paths(); }

    void setLineNumbers(bool on);
    void setZoom(int zoom);
    void setFont(const QString& font);
    void addRecent(const QString& path);
    void removeRecent(const QString& path);
    void clearRecent();

    void setFailureHandler(FailureHandler handler) { failureHandler_ = std::move(handler); }
    // Writes now what is not yet written.
    void flush();

    static constexpr int kWriteDelayMs = 300;

  signals:
    void recentFilesChanged();

  private:
    void changed();
    void write();

    QString programFolder_;
    ViewSettings settings_;
    RecentFiles recent_;
    QTimer writeTimer_;
    FailureHandler failureHandler_;
    bool failureTold_ = false;
};

} // namespace quirna
