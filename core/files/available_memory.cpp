// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/available_memory.h"

#include <QByteArray>
#include <QFile>

namespace quirna {

// Scans /proc/meminfo line by line for MemAvailable. Gives -1 when the file won't open, has no
// such line, or its number doesn't parse.
qint64 AvailableMemoryBytes() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // /proc files report a size of 0: read line by line up to the end.
    while (!meminfo.atEnd()) {
        const QByteArray line = meminfo.readLine();
        if (!line.startsWith("MemAvailable:"))
            continue;
        bool ok = false;
        // Skips the 13 characters of "MemAvailable:" and takes the first word, a count of kB:
        // "MemAvailable:   8000 kB" gives 8000, returned as 8192000 bytes.
        const qint64 kilobytes = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kilobytes * 1024 : -1;
    }
    return -1;
}

void RequireMemory(const MemoryProbe& availableMemory, qint64 needed,
                   const MemoryRefusal& refusal) {
    const qint64 available = availableMemory ? availableMemory() : -1;
    if (available < 0 || needed <= available)
        return;
    // Rounds up to whole 10^6 bytes: 1500000 gives "2", 1 gives "1" and 0 gives "0".
    const auto megabytes = [](qint64 bytes) { return QString::number((bytes + 999999) / 1000000); };
    throw refusal(megabytes(needed), megabytes(available));
}

} // namespace quirna
