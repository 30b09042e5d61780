#pragma once

#include <QByteArray>
#include <QString>

namespace quirna {

// Reads a file whole, in one read for an ordinary file. Throws Failure naming the path and the
// reason: missing, a folder, not readable, larger than maxBytes (>= 0), a NUL byte when
// refuseBinary, too big for memory, or a read error.
QByteArray readWholeFile(const QString& path, qint64 maxBytes, bool refuseBinary);

} // namespace quirna
