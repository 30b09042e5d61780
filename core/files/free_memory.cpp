// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/free_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quirna {

void ReturnFreedMemory(qsizetype textChars) {
    if (textChars < kLargeTextChars)
        return;
#if defined(__GLIBC__)
    // Passing 0 asks glibc to keep no free padding at the top of the heap while it trims.
    malloc_trim(0);
#endif
}

} // namespace quirna
