#pragma once

#include <QtGlobal>

namespace quirna {

// The memory the system can give a program without swapping ("MemAvailable" of /proc/meminfo),
// in bytes; -1 when the system does not tell.
qint64 AvailableMemoryBytes();

} // namespace quirna
