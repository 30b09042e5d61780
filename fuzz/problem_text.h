// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <string>

namespace quirna::fuzz {

// Short printable forms of inputs for the problem lines: non-ASCII and control characters are
// escaped, and long values are cut.
std::string Describe(QByteArrayView bytes);
std::string Describe(QStringView text);

} // namespace quirna::fuzz
