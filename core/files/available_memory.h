// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/failure.h"

#include <QString>
#include <QtGlobal>

#include <functional>

namespace quirna {

// The memory the system can give a program without swapping ("MemAvailable" of /proc/meminfo),
// in bytes; -1 when the system does not tell.
qint64 AvailableMemoryBytes();

// Where a command asks for AvailableMemoryBytes; a test gives its own.
using MemoryProbe = std::function<qint64()>;

// The failure a command throws when memory is short, told how much it needs and how much there
// is, each in whole megabytes (10^6 bytes, rounded up) for its message.
using MemoryRefusal =
    std::function<Failure(const QString& neededMegabytes, const QString& availableMegabytes)>;

// Throws refusal(...) when `needed` bytes are more than the probe says the system has available.
// An amount the system does not tell (no probe, or -1) lets the command go ahead.
void RequireMemory(const MemoryProbe& availableMemory, qint64 needed, const MemoryRefusal& refusal);

} // namespace quirna
