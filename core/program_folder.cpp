/*
 * Joins the program folder and a file name, adding a slash only when the folder lacks one.
 */
#include "core/program_folder.h"

namespace quirna {

QString JoinProgramFolder(const QString& programFolder, const QString& name) {
    if (programFolder.endsWith(QLatin1Char('/')))
        return programFolder + name;
    return programFolder + QLatin1Char('/') + name;
}

} // namespace quirna
