// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace quirna {

// Copies bytes into a shared mapping of a file, and says false where the kernel could not give
// the mapping a page (SIGBUS: the file was cut short under the mapping, the disk had no room for
// a page the file system had to allocate, or the device failed) instead of letting the signal end
// the program. A SIGBUS that does not come from such a copy goes on to whoever handled it before.
bool GuardedCopy(char* to, const char* from, std::size_t bytes);

} // namespace quirna
