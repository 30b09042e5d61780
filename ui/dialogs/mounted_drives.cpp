// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialogs/mounted_drives.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>

namespace quirna {

namespace {

// The root is always the first drive, and it is seeded into the seen set so that no volume can add
// it twice.
const QString kRoot = QStringLiteral("/");

// The match is on the exact type name that QStorageInfo reports, so only the two listed fuse types
// are left out and other fuse mounts stay.
bool isPseudoFileSystem(const QString& type) {
    static const QSet<QString> pseudo = {
        QStringLiteral("autofs"),      QStringLiteral("binfmt_misc"),
        QStringLiteral("bpf"),         QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),     QStringLiteral("configfs"),
        QStringLiteral("debugfs"),     QStringLiteral("devpts"),
        QStringLiteral("devtmpfs"),    QStringLiteral("efivarfs"),
        QStringLiteral("fusectl"),     QStringLiteral("hugetlbfs"),
        QStringLiteral("mqueue"),      QStringLiteral("nsfs"),
        QStringLiteral("overlay"),     QStringLiteral("proc"),
        QStringLiteral("pstore"),      QStringLiteral("ramfs"),
        QStringLiteral("rpc_pipefs"),  QStringLiteral("securityfs"),
        QStringLiteral("selinuxfs"),   QStringLiteral("squashfs"),
        QStringLiteral("sysfs"),       QStringLiteral("tmpfs"),
        QStringLiteral("tracefs"),     QStringLiteral("nfsd"),
        QStringLiteral("fuse.portal"), QStringLiteral("fuse.gvfsd-fuse"),
    };
    return pseudo.contains(type);
}

// Places that belong to the system, not to the user; /run/media is where desktops mount media.
bool isSystemPlace(const QString& path) {
    static const QStringList prefixes = {
        QStringLiteral("/proc"), QStringLiteral("/sys"),     QStringLiteral("/dev"),
        QStringLiteral("/run"),  QStringLiteral("/boot"),    QStringLiteral("/snap"),
        QStringLiteral("/etc"),  QStringLiteral("/var/lib"), QStringLiteral("/usr"),
    };
    // This is checked before the prefixes because "/run" would otherwise drop media mounted there.
    if (path == QStringLiteral("/run/media") || path.startsWith(QStringLiteral("/run/media/")))
        return false;
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& prefix) {
        // Adding '/' keeps a sibling such as "/sysdata" while dropping "/sys" and "/sys/kernel".
        return path == prefix || path.startsWith(prefix + QLatin1Char('/'));
    });
}

// The name is shown only when it adds something: "/media/usb" named "usb" gives "/media/usb",
// while the same path named "DATA" gives "/media/usb [DATA]".
QString labelFor(const MountedVolume& volume) {
    if (volume.name.isEmpty() || volume.rootPath.endsWith(QLatin1Char('/') + volume.name))
        return volume.rootPath;
    return QStringLiteral("%1 [%2]").arg(volume.rootPath, volume.name);
}

// The root contains every absolute path; any other mount point contains itself and what lies below
// it, so "/mnt" holds "/mnt/a" but not "/mnt2".
bool contains(const QString& mountPoint, const QString& path) {
    if (mountPoint == kRoot)
        return path.startsWith(kRoot);
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

} // namespace

QList<Drive> userDrives(const QList<MountedVolume>& volumes) {
    QList<Drive> others;
    QSet<QString> seen{kRoot};
    for (const MountedVolume& volume : volumes) {
        // Cleaning first makes "/mnt/x/" and "/mnt/x" one key, so the first of them wins and the
        // later one is skipped.
        const QString path = QDir::cleanPath(volume.rootPath);
        if (seen.contains(path) || isPseudoFileSystem(volume.fileSystemType) || isSystemPlace(path))
            continue;
        seen.insert(path);
        others.append({path, labelFor({path, volume.fileSystemType, volume.name})});
    }
    // Sorting compares the paths as QStrings, which is case-sensitive; the root is prepended
    // afterwards so that it stays at index 0 even when no volume is left.
    std::sort(others.begin(), others.end(),
              [](const Drive& a, const Drive& b) { return a.rootPath < b.rootPath; });
    others.prepend({kRoot, kRoot});
    return others;
}

QList<Drive> mountedDrives() {
    QList<MountedVolume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        // Container runtimes bind single files (/etc/hosts and the like) as mounts.
        if (!storage.isValid() || !QFileInfo(storage.rootPath()).isDir())
            continue;
        volumes.append(
            {storage.rootPath(), QString::fromUtf8(storage.fileSystemType()), storage.name()});
    }
    return userDrives(volumes);
}

// The longest root that contains the path wins: with "/" and "/mnt/usb", the path "/mnt/usb/docs"
// picks "/mnt/usb" (8 characters against 1); a path that no root contains gives -1.
int driveHolding(const QList<Drive>& drives, const QString& path) {
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < drives.size(); ++i) {
        const QString& root = drives[i].rootPath;
        if (contains(root, path) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    return best;
}

} // namespace quirna
