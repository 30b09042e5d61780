#pragma once

#include <QString>

namespace quirna {

inline const QString kWorkFileName = QStringLiteral("work.dat");
inline const QString kSettingsFileName = QStringLiteral("QUIRNA.INI");

// The program folder joined with a file name, with one "/" between them; the root "/" is the
// only folder that already ends in the separator.
QString JoinProgramFolder(const QString& programFolder, const QString& name);

} // namespace quirna
