#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace quirna {

// The memory the system can give a program without swapping ("MemAvailable" of /proc/meminfo),
// in bytes; -1 when the system does not tell.
qint64 AvailableMemoryBytes();

// Where a command asks for AvailableMemoryBytes; a test gives its own.
using MemoryProbe = std::function<qint64()>;

// A number of bytes as whole megabytes (10^6 bytes), rounded up, for messages.
QString RoundedUpMegabytes(qint64 bytes);

} // namespace quirna
