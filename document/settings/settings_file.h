// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/record_files.h"
#include "core/platform/ui_services.h"
#include "document/mdl_function.h"

namespace quirna {

// The main window's load step: reads the save folder from "QUIRNA.INI" (in the program folder,
// or in the user's folder where the program folder refuses new files: SettingsFileToRead) when
// the file exists, then sets the new-document caption. An empty file means no save folder;
// a file that cannot be read is reported and also leaves the save folder "".
void LoadSettings(UiServices& ui, RecordFiles& files, mdl_Function& state);

// The main window's unload step: writes the save folder to "QUIRNA.INI" (SettingsFileToWrite:
// the program folder, or the user's folder where the program folder refuses new files). A failure,
// or a folder name that CP932 cannot hold, is shown in a message box and leaves the old file as it
// was; the window closes all the same.
void UnloadSettings(UiServices& ui, RecordFiles& files, const mdl_Function& state);

} // namespace quirna
