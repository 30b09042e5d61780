// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"
#include "core/files/available_memory.h"
#include "core/files/record_files.h"
#include "core/platform/ui_services.h"

namespace quirna {

// The three log transformations. Each writes the text area's whole text to "work.dat"
// (WorkFilePath: the program folder, or the user's cache folder where the program folder takes
// no files), reads the file's bytes back field by field as they are written (on a second
// thread), and replaces the text with the result as one undo step. The file work runs as long work,
// which the user may cancel. A failure (a work file that cannot be written or read) throws Failure
// and leaves the text area as it was; a cancel leaves it as it was too. `encoding` is the
// document's: the work file is written in it. A transformation whose result would not fit in
// the memory the system has available is refused up front (Failure(Failure::kOutOfMemory)).
void subReverse(UiServices& ui, RecordFiles& files, TextEncoding encoding,
                const MemoryProbe& availableMemory = AvailableMemoryBytes);
void subTailcut(UiServices& ui, RecordFiles& files, TextEncoding encoding,
                const MemoryProbe& availableMemory = AvailableMemoryBytes);
void subLineins(UiServices& ui, RecordFiles& files, TextEncoding encoding,
                const MemoryProbe& availableMemory = AvailableMemoryBytes);

} // namespace quirna
