// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/problem_text.h"

#include <cstdio>

namespace quirna::fuzz {
namespace {

// Values longer than this are cut, with "... (N units)" added after the closing quote.
constexpr qsizetype kShownUnits = 80;

std::string escaped(unsigned value, bool wide) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, wide ? "\\u%04X" : "\\x%02X", value);
    return buffer;
}

template <typename Unit> std::string describeUnits(const Unit* units, qsizetype size, bool wide) {
    std::string out = "\"";
    const qsizetype shown = size < kShownUnits ? size : kShownUnits;
    for (qsizetype i = 0; i < shown; ++i) {
        // The mask turns a signed byte such as -1 into 0xFF instead of a large unsigned number.
        const unsigned value = static_cast<unsigned>(units[i]) & (wide ? 0xFFFFu : 0xFFu);
        // Quote and backslash are escaped as well, so the quoted output stays unambiguous.
        const bool plain = value >= 0x20 && value < 0x7F && value != '"' && value != '\\';
        out += plain ? std::string(1, static_cast<char>(value)) : escaped(value, wide);
    }
    out += "\"";
    if (shown < size)
        out += "... (" + std::to_string(size) + " units)";
    return out;
}

} // namespace

std::string Describe(QByteArrayView bytes) {
    return describeUnits(bytes.data(), bytes.size(), false);
}

std::string Describe(QStringView text) {
    return describeUnits(text.utf16(), text.size(), true);
}

} // namespace quirna::fuzz
