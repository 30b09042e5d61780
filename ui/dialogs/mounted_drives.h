// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

namespace quirna {

// One entry of the chooser's drive list: a mounted file system a user would save logs on.
struct Drive {
    QString rootPath; // the mount point, e.g. "/" or "/media/usb"
    QString label;    // what the drive list shows
};

// What the system reports about one mounted file system.
struct MountedVolume {
    QString rootPath;
    QString fileSystemType;
    QString name; // the volume label, often empty
};

// Keeps the volumes a user would pick: "/" first, then the others in path order. Pseudo file
// systems (proc, sysfs, tmpfs, ...) and system places (/proc, /boot, /snap, ...) are left out,
// and a mount point reported twice appears once.
QList<Drive> userDrives(const QList<MountedVolume>& volumes);

// The drives of this machine now.
QList<Drive> mountedDrives();

// The index of the drive that holds the absolute path (the longest mount point that contains
// it); -1 when none does.
int driveHolding(const QList<Drive>& drives, const QString& path);

} // namespace quirna
