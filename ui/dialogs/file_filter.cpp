// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialogs/file_filter.h"

namespace quirna {

namespace {

// From "*.txt; *.log;;*.*" it gives "*.txt *.log *": pieces left blank by ";;" or spaces are
// dropped, and a part with no pattern at all yields "*".
QString toQtPatterns(const QString& patterns) {
    QStringList result;
    for (const QString& part : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = part.trimmed();
        if (pattern.isEmpty())
            continue;
        result << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    if (result.isEmpty())
        return QStringLiteral("*");
    // Removing duplicates after the "*.*" mapping turns "*;*.*" into a single "*".
    result.removeDuplicates();
    return result.join(QLatin1Char(' '));
}

} // namespace

QStringList ToQtNameFilters(const QString& filter) {
    QStringList nameFilters;
    if (filter.isEmpty())
        return nameFilters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts go in pairs, description at i and patterns at i + 1; an odd last part has no patterns
    // and so matches every file.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString patterns = toQtPatterns(i + 1 < parts.size() ? parts[i + 1] : QString());
        const QString description = parts[i].trimmed();
        if (description.isEmpty() && i + 1 >= parts.size())
            continue; // a trailing "|"
        nameFilters << (description.isEmpty() ? patterns : description) + QStringLiteral(" (") +
                           patterns + QLatin1Char(')');
    }
    return nameFilters;
}

} // namespace quirna
