// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quirna {

inline const QString kWorkFileName = QStringLiteral("work.dat");
inline const QString kSettingsFileName = QStringLiteral("QUIRNA.INI");

// The program folder joined with a file name, with one "/" between them; the root "/" is the
// only folder that already ends in the separator.
QString JoinProgramFolder(const QString& programFolder, const QString& name);

// Where the program keeps its own files. The program folder comes first, so that a copy run
// from a folder of its own keeps them beside itself. A program folder that refuses new files
// (a read-only mount, or no permission, as for a system install in /usr/bin) sends them to the
// user's folders instead: the settings file to $XDG_CONFIG_HOME/quirna (~/.config/quirna), the
// work file to $XDG_CACHE_HOME/quirna (~/.cache/quirna). A program folder that is missing, full
// or failing stays the choice, so that the command names the fault and the settings never
// move to another place for a passing fault. The folder is asked afresh at each call: the
// question costs one empty file made and removed.
bool ProgramFolderTakesFiles(const QString& programFolder);

// The work file of the transformations; its user folder is made (mode 0700) when it is used.
QString WorkFilePath(const QString& programFolder);

// The settings file the unload step writes; its user folder is made (mode 0700) when it is used.
QString SettingsFileToWrite(const QString& programFolder);

// The settings file the load step reads: the one the unload step writes, or, while the user has
// none of their own, the one beside a program folder that refuses new files (an administrator's
// default, or the user's own from before the folder became read-only).
QString SettingsFileToRead(const QString& programFolder);

// The error number that making a file in a folder gives, 0 when it can be made. Replaceable, for
// tests: root makes files whatever the permission bits say.
using FolderProbe = int (*)(const QString& folder);
int ProbeFolder(const QString& folder);
// Puts `probe` in place of the real one (nullptr: the real one) and gives the one it replaced.
FolderProbe SetFolderProbe(FolderProbe probe);

} // namespace quirna
