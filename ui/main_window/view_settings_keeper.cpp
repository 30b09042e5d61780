// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/view_settings_keeper.h"

namespace quirna {

ViewSettingsKeeper::ViewSettingsKeeper(const QString& programFolder, QObject* parent)
    : QObject(parent), programFolder_(programFolder),
      settings_(ReadViewSettings(ViewSettingsFileToRead(programFolder_))),
      recent_(settings_.recentFiles) {
    // Taking the list back from recent_ makes both copies equal from the start, so changed()
    // reports a list change only when an edit really alters it.
    settings_.recentFiles = recent_.paths();
    // The single-shot timer restarts on each change. Five zoom steps 100 ms apart therefore give
    // one write, 300 ms after the last step.
    writeTimer_.setSingleShot(true);
    writeTimer_.setInterval(kWriteDelayMs);
    connect(&writeTimer_, &QTimer::timeout, this, &ViewSettingsKeeper::write);
}

ViewSettingsKeeper::~ViewSettingsKeeper() {
    // The window goes without a message: nothing could be done about it now.
    failureHandler_ = {};
    flush();
}

void ViewSettingsKeeper::setLineNumbers(bool on) {
    // An unchanged value returns early and does not restart the write timer.
    if (settings_.lineNumbers == on)
        return;
    settings_.lineNumbers = on;
    changed();
}

void ViewSettingsKeeper::setZoom(int zoom) {
    if (settings_.zoom == zoom)
        return;
    settings_.zoom = zoom;
    changed();
}

void ViewSettingsKeeper::setFont(const QString& font) {
    if (settings_.font == font)
        return;
    settings_.font = font;
    changed();
}

void ViewSettingsKeeper::addRecent(const QString& path) {
    if (recent_.add(path))
        changed();
}

void ViewSettingsKeeper::removeRecent(const QString& path) {
    if (recent_.remove(path))
        changed();
}

void ViewSettingsKeeper::clearRecent() {
    if (recent_.clear())
        changed();
}

void ViewSettingsKeeper::flush() {
    // An active timer means a change has not been written yet; otherwise there is nothing to
    // flush.
    if (writeTimer_.isActive())
        write();
}

void ViewSettingsKeeper::changed() {
    if (settings_.recentFiles != recent_.paths()) {
        settings_.recentFiles = recent_.paths();
        emit recentFilesChanged();
    }
    writeTimer_.start();
}

void ViewSettingsKeeper::write() {
    // Stopping the timer first keeps a flush from being followed by a second, timed write of the
    // same state.
    writeTimer_.stop();
    const QString path = ViewSettingsFileToWrite(programFolder_);
    const QString error = WriteViewSettings(path, settings_);
    if (error.isEmpty() || failureTold_ || !failureHandler_)
        return;
    // The flag takes the handler's answer: if it returns false, the next failure tries to tell the
    // user again.
    failureTold_ = failureHandler_(path, error);
}

} // namespace quirna
