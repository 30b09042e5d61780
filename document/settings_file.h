#pragma once

#include "core/record_files.h"
#include "document/mdl_function.h"
#include "ui/ui_services.h"

namespace quirna {

// The main window's load step: reads the save folder from "QUIRNA.INI" in the program folder
// when the file exists, then sets the new-document caption.
void LoadSettings(UiServices& ui, RecordFiles& files, mdl_Function& state);

// The main window's unload step: writes the save folder to "QUIRNA.INI". A failure is shown in
// a message box; the window closes all the same.
void UnloadSettings(UiServices& ui, RecordFiles& files, const mdl_Function& state);

} // namespace quirna
