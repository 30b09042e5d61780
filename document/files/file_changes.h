// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/file_identity.h"
#include "core/platform/ui_services.h"
#include "document/files/remote/remote_outage.h"
#include "document/mdl_function.h"

#include <functional>
#include <optional>

namespace quirna {

class FileCommands;

// What the document does when another program changes its file while it is open. A log that
// only grew, shown without unsaved changes, takes in what it gained at its end: the document then
// stays unchanged (it matches the file), and the load is no undo step. A document with unsaved
// changes is left alone: its Save asks before writing over the file. A file changed in any other
// way (rewritten, cut short, replaced by rotation, deleted) brings one question, asked once for
// each state of the file.
class FileChanges {
  public:
    // Save asks the one made last whether the file only grew (see FileCommands).
    FileChanges(UiServices& ui, mdl_Function& state, FileCommands& commands);
    ~FileChanges();
    FileChanges(const FileChanges&) = delete;
    FileChanges& operator=(const FileChanges&) = delete;

    // Looks at the file (a stat, and a small read when it grew). mayAsk: a question may come now
    // (the window is active); without it a change that needs one waits for a later look.
    // followEnd: a caret on the last line follows the lines that come in.
    // A remote log's host out of reach is tried again at the next look; the user is told once
    // it stays down (see RemoteOutage).
    void Check(bool mayAsk, bool followEnd);
    // How long a host stays out of reach before that is told (tests shorten it).
    void SetOutageToldAfter(std::chrono::milliseconds toldAfter) {
        outage_.setToldAfter(toldAfter);
    }
    // Told once the document has taken in what its file gained: it matches the file again, as
    // after Open.
    void SetGrownHandler(std::function<void()> handler) { grown_ = std::move(handler); }

    // Whether the file only grew and what it gained can go at the end of the document with
    // unsaved changes: the end the file left unfinished is still the text's end.
    bool CanTakeInGrowth();
    // Puts what the file gained at the end of the document with unsaved changes, as an edit that
    // its journal is told of; the document then matches the file's start and stays changed.
    // False (said to the user) when that failed or the file turned out otherwise.
    bool TakeInGrowth();

  private:
    // False when the file turned out not to have only grown after all.
    bool loadGrowth(bool followEnd);
    // Reads what the file gained and puts it at the text's end; false when the file turned out
    // not to have only grown. Throws Failure and std::bad_alloc.
    bool extendByGrowth(bool followEnd, bool asEdit);
    bool isStopped() const;
    void askAboutChange(FileChange change);
    void tellIfStillDown(const QString& why);
    std::optional<TextEncoding> keptEncoding() const;

    UiServices& ui_;
    mdl_Function& state_;
    FileCommands& commands_;
    // The file as it was when the user last declined to read it again.
    std::optional<FileIdentity> declined_;
    // The document's file identity when loading what it gained failed or was cancelled: no
    // further loads (nor messages) until Open or Save match the document to a file again.
    std::optional<FileIdentity> stoppedAt_;
    RemoteOutage outage_;
    std::function<void()> grown_;
};

} // namespace quirna
