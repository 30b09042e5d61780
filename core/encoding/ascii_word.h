// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <cstring>

namespace quirna {

// Whether the eight bytes at `p` are all ASCII: the codecs copy such runs as they stand.
inline bool IsAsciiWord(const uchar* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

} // namespace quirna
