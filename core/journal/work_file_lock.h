// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ui_services.h"

#include <QString>

namespace quirna {

// The work file for one transformation at a time, across every running copy of the program
// that shares it (the program folder is per install, the user's cache folder per user): an
// exclusive flock on the folder that holds the work file, from before the work file is written
// until it has been read back. Locking the folder leaves no lock file beside the program's own
// two files, and the folder stays while the work file is replaced under it.
class WorkFileLock {
  public:
    // Waits for the lock as long as another copy holds it, reporting 0 % and looking every few
    // milliseconds whether the user asked to stop: Failure::kCancelled then, with nothing
    // touched. A folder that cannot be opened or locked (missing, or a file system without
    // flock) locks nothing: the work file's own steps then say what is wrong, or run unlocked.
    WorkFileLock(const QString& workFilePath, WorkProgress& progress);
    ~WorkFileLock();
    WorkFileLock(const WorkFileLock&) = delete;
    WorkFileLock& operator=(const WorkFileLock&) = delete;

    // What is locked for the work file at that path: its folder.
    static QString lockPath(const QString& workFilePath);

  private:
    int fd_ = -1;
};

} // namespace quirna
