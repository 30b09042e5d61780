// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/record_files.h"
#include "core/platform/ui_services.h"
#include "document/mdl_function.h"

namespace quirna {

class UnsavedWork;

// At start: offers each journal that no running QUIRNA holds, oldest first, with a question that
// names its document and the time of its last edit. はい rebuilds the document and shows it,
// changed and unsaved, and the journal goes on from there; いいえ removes the journal; キャンセル
// keeps it for the next start. Once one document is back the others wait for the next start;
// gives whether one came back.
// A journal whose base no longer matches, or whose replay failed, or that was being replayed
// when its process ended, is never replayed again: the user may save what was typed to a file
// of their choice, remove it, or keep it.
bool OfferLeftJournals(UiServices& ui, RecordFiles& files, mdl_Function& state, UnsavedWork& work);

} // namespace quirna
