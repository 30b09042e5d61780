// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace quirna {

// CP932 (Windows-31J) through glibc's iconv, with the error recovery of the WHATWG Encoding
// Standard's Shift_JIS decoder. Each call converts the whole buffer in one iconv pass and steps
// over bad input where iconv stops, so a log of hundreds of MB costs about one `iconv` run.
QString decodeCp932(QByteArrayView bytes);

// Writes "?" for every character CP932 cannot hold (a surrogate pair counts as one) and adds
// their number to *unmappable. With out == nullptr only counts, through a small scratch buffer.
void encodeCp932(QStringView text, QByteArray* out, qsizetype* unmappable);

} // namespace quirna
