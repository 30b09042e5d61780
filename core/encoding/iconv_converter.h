// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/cp932_rules.h"

#include <cerrno>
#include <cstddef>
#include <iconv.h>

namespace quirna {

// One glibc iconv converter, open for the object's life: iconv_open loads the gconv module, far
// too slow to do for every piece of text. Not thread-safe: one object per thread.
class IconvConverter {
  public:
    IconvConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw cp932Unavailable(to, from);
    }
    ~IconvConverter() { iconv_close(cd_); }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    // Converts as far as it can; returns 0 when all input is done, else errno (EILSEQ, EINVAL
    // or E2BIG) with the pointers left where iconv stopped.
    int convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft) {
        char* inPtr = const_cast<char*>(in);
        const size_t result = iconv(cd_, &inPtr, &inLeft, &out, &outLeft);
        in = inPtr;
        return result == static_cast<size_t>(-1) ? errno : 0;
    }
    // Back to the initial shift state, forgetting any partial input.
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  private:
    iconv_t cd_;
};

} // namespace quirna
