// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <sys/wait.h>
#include <unistd.h>

namespace quirna::test {

// The id of a process that has ended: a lock naming it is stale.
inline qint64 DeadProcessId() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace quirna::test
