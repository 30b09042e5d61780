// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/failure.h"

#include <QString>

namespace quirna {

// What both CP932 codecs (the iconv stream of cp932_codec and the tables of cp932_table) hold
// beyond glibc's mapping.

// glibc writes these characters as the bytes of a look-alike (U+00A5 as 0x5C, U+301C as 81 60,
// ...), which read back as that other character: the text would change without a word. They
// count as characters CP932 cannot hold, so they become "?" and the callers can ask first.
constexpr bool comesBackAsAnother(char32_t point) {
    switch (point) {
    case 0x00A2:
    case 0x00A3:
    case 0x00A5:
    case 0x00AC:
    case 0x2014:
    case 0x2016:
    case 0x203E:
    case 0x2212:
    case 0x301C:
        return true;
    default:
        return false;
    }
}

// The failure when glibc has no converter between the two encodings.
inline Failure cp932Unavailable(const char* to, const char* from) {
    return Failure(Failure::kDeviceIo,
                   QStringLiteral("文字コード変換 (CP932) を利用できません (%1 → %2)")
                       .arg(QLatin1StringView(from), QLatin1StringView(to)));
}

} // namespace quirna
