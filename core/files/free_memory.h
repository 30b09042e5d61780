// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace quirna {

// Texts at least this long leave freed blocks worth handing back to the system.
inline constexpr qsizetype kLargeTextChars = qsizetype(4) * 1024 * 1024;

// Hands memory that the allocator keeps after a command on a large text back to the system, so
// that the editor does not hold the command's peak for the rest of the run. Does nothing for
// shorter texts (the scan of the heap would cost more than it returns) or off glibc.
void ReturnFreedMemory(qsizetype textChars);

} // namespace quirna
