// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a regular expression can reach, read from its pattern: whether its matches stay in their
// line, and a text every match holds. TextSearch asks both when it compiles one.

#include <QString>

namespace quirna {

// Whether a regular expression, as TextSearch compiles it, can match nothing that crosses a
// line end: it names no line end, no class that holds one and no option that changes this.
// Conservative: false for anything it cannot be sure of.
bool regexStaysInLine(const QString& pattern);

// The longest text that every match of a regular expression that stays in its line holds, as
// it stands in the text: the longest run of plain characters outside groups and classes, in a
// pattern without alternatives. "" when there is none worth looking for, or no such run.
QString requiredLiteral(const QString& pattern);

} // namespace quirna
