// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's watch on the document's file: 追従 (follow), and what the file gained or
// how it changed when the window becomes active again.
#include "core/files/remote/remote_location.h"
#include "document/files/file_changes.h"
#include "ui/main_window/frm_main.h"
#include "ui/text_area/text_area.h"

#include <QFileSystemWatcher>
#include <QTimer>

namespace quirna {

// The watcher reports every write of a busy log: one look a little later serves a burst of them.
void frm_Main::buildFileWatch() {
    fileWatcher_ = new QFileSystemWatcher(this);
    watcherCheck_ = new QTimer(this);
    watcherCheck_->setSingleShot(true);
    watcherCheck_->setInterval(50);
    // A report that comes in after 追従 was turned off is no longer wanted.
    const auto checkWhileFollowing = [this] {
        if (following_)
            checkDocumentFile();
    };
    connect(watcherCheck_, &QTimer::timeout, this, checkWhileFollowing);
    connect(fileWatcher_, &QFileSystemWatcher::fileChanged, watcherCheck_,
            qOverload<>(&QTimer::start));
    followTimer_ = new QTimer(this);
    followTimer_->setInterval(kFollowIntervalMs);
    connect(followTimer_, &QTimer::timeout, this, checkWhileFollowing);
}

void frm_Main::toggleFollow() {
    following_ = !following_;
    if (following_) {
        followTimer_->start();
        fileChanges_->Check(isActiveWindow(), true);
    } else {
        followTimer_->stop();
    }
}

// Never within another command (whose dialog or long work this came through: it may be reading
// the text), and never while a composition is open, whose provisional text stands in the
// document where new lines would go.
void frm_Main::checkDocumentFile() {
    if (commandGate_.running() || txtEdit_->isComposing())
        return;
    commandGate_.Run(*ui_, [this] { fileChanges_->Check(isActiveWindow(), following_); });
    watchDocumentFile();
}

// While following, the watcher watches the document's file. It forgets a file that is
// deleted or renamed, so the path is given again whenever it is missing.
void frm_Main::watchDocumentFile() {
    const QStringList watched = fileWatcher_->files();
    // A remote log has no watcher here: 追従 asks the server for its size, once a second.
    const bool remote = isRemoteName(state_.strFilePath);
    followTimer_->setInterval(remote ? kRemoteFollowIntervalMs : kFollowIntervalMs);
    const bool watch =
        following_ && state_.filePathHoldsDocument && state_.fileIdentity.known && !remote;
    const QStringList wanted = watch ? QStringList{state_.strFilePath} : QStringList{};
    if (watched == wanted)
        return;
    if (!watched.isEmpty())
        fileWatcher_->removePaths(watched);
    if (watch)
        fileWatcher_->addPath(state_.strFilePath);
}

} // namespace quirna
