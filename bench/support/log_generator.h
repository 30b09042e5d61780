// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace quirna::bench {

// A deterministic CP932 log of about `bytes` bytes: lines of about 60 bytes ended by CR LF,
// a timestamp and a level, then ASCII and Japanese phrases, some with commas and brackets.
QByteArray GenerateCp932Log(qsizetype bytes);

} // namespace quirna::bench
