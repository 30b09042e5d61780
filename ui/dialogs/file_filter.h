// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace quirna {

// Turns a filter of description and pattern parts, each separated from the next by "|"
// ("Text (*.txt)|*.txt|All (*.*)|*.*"), into QFileDialog name filters, one a pair:
// "Text (*.txt) (*.txt)". Patterns separated by ";" become Qt's space-separated list, and "*.*"
// becomes "*" so that it matches every file, also one without a dot. A pair without a pattern
// matches every file; an empty description shows the patterns.
QStringList ToQtNameFilters(const QString& filter);

} // namespace quirna
