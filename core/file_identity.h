#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace quirna {

// Which file, and which bytes of it, a document came from or went to.
struct FileIdentity {
    bool known = false;
    quint64 device = 0, inode = 0;
    qint64 size = 0, mtimeNs = 0;
    QByteArray tail;        // the last 4 KiB at most
    QByteArray contentHash; // 16 bytes, XXH3-128 of all the file's bytes
};

} // namespace quirna
