#pragma once

#include "core/record_files.h"
#include "core/text_encoding.h"
#include "core/ui_services.h"

namespace quirna {

// The three log transformations. Each writes the text area's whole text to "work.dat" in the
// program folder, reads it back field by field, and replaces the text with the result as one
// undo step. A failure (a work file that cannot be written or read) throws Failure and leaves
// the text area as it was. `encoding` is the document's: the work file is written in it.
void subReverse(UiServices& ui, RecordFiles& files, TextEncoding encoding);
void subTailcut(UiServices& ui, RecordFiles& files, TextEncoding encoding);
void subLineins(UiServices& ui, RecordFiles& files, TextEncoding encoding);

} // namespace quirna
