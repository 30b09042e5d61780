// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/available_memory.h"
#include "core/files/record_files.h"
#include "core/platform/ui_services.h"
#include "document/mdl_function.h"

#include <functional>
#include <optional>

namespace quirna {

class Failure;
class FileChanges;

// What became of the shown document, for whoever keeps track of its unsaved work.
enum class DocumentEvent {
    Opened, // Open showed a file's text
    New,    // New showed the empty text
    Saving, // Save or Save As is about to write the text to strFilePath
    Saved,  // Save or Save As wrote the text to strFilePath
};

// New, Open, Save, Save As and Exit, and the text area's Change handler.
class FileCommands {
  public:
    FileCommands(UiServices& ui, RecordFiles& files, mdl_Function& state);

    void subNewDoc();
    void subOpen();
    // Open after its dialog: takes `path` as strFilePath, reads the file and shows it, or
    // reports why it cannot (the file given at start and a dropped file come in here too).
    // With `chosen`, the file is read in that encoding instead of the one detected.
    // Gives 0 once the document is the file's, else the number of the Failure it ended with
    // (Failure::kFileNotFound: no file there, as the local system or the server says).
    int OpenDocument(const QString& path, std::optional<TextEncoding> chosen = std::nullopt);
    void subSave(qint16 inSaveMode);
    void subExit();
    // Handler of the text area's Change notification.
    void OnTextChange();

    // Where Open learns how much memory the system can give (bytes, -1: unknown); the
    // system's MemAvailable unless a test sets another.
    void SetAvailableMemoryProbe(MemoryProbe probe) { availableMemory_ = std::move(probe); }

    // Told after each successful Open, New and Save, and before each Save writes.
    // What Save asks whether the file only grew since it was read, to take in its new lines
    // before writing over it; none: Save only asks whether to write over them.
    void SetFileChanges(FileChanges* changes) { fileChanges_ = changes; }
    void SetDocumentEvents(std::function<void(DocumentEvent)> handler) {
        documentEvents_ = std::move(handler);
    }

    // The unsaved-changes prompt shared by New, Open, Exit and closing the window. Returns
    // false when the command must stop: Cancel, or Yes with a Save As that did not save.
    bool MaybeSave();

  private:
    // Save As or Save; returns whether the document reached its file.
    bool save(qint16 inSaveMode);
    void chooseSavePath();
    bool confirmOverwrite();
    bool writeDocument();
    struct Written;
    bool writeText(bool acceptUnmappable, qsizetype& unmappable, Written& written);
    void rememberWrittenFile(const Written& written);
    bool confirmUnmappable(qsizetype count);
    qint64 readDocument(const QString& path, std::optional<TextEncoding> chosen,
                        TextEncoding& encoding, DocumentFileEnd& end);
    qint64 readDocumentIn(const QString& path, std::optional<TextEncoding> chosen,
                          TextEncoding& encoding, DocumentFileEnd& end);
    void forgetFile();
    void checkMemory(const QString& path, qint64 utf8Bytes);
    void ensureSaveDir();
    FileDialogRequest dialogRequest(FileDialogKind kind, const QString& title) const;
    void report(const Failure& failure);
    void reportOutOfMemory();

    UiServices& ui_;
    RecordFiles& files_;
    mdl_Function& state_;
    MemoryProbe availableMemory_;
    std::function<void(DocumentEvent)> documentEvents_;
    FileChanges* fileChanges_ = nullptr;
    void tell(DocumentEvent event) {
        if (documentEvents_)
            documentEvents_(event);
    }
};

} // namespace quirna
