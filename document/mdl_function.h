// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"
#include "core/files/document_reading.h"
#include "core/files/file_identity.h"

#include <QString>
#include <QtGlobal>

namespace quirna {

inline const QString kNewDocumentCaption = QStringLiteral("ＱＵＩＲＮＡ---新規文書");
inline const QString kPathCaptionPrefix = QStringLiteral("ＱＵＩＲＮＡ---");

inline constexpr qint16 kTrue = -1;
inline constexpr qint16 kFalse = 0;

// The document state that lives for the whole run.
struct mdl_Function {
    QString strFilePath;           // the file Open or Save As took from its dialog last
    QString strSaveDir;            // the folder the Open and Save As dialogs show first
    qint16 intDocChanged = kFalse; // kTrue (-1) changed, kFalse (0) not; only ever these two

    TextEncoding encoding = TextEncoding::Cp932; // the shown document's file encoding
    // Whether strFilePath holds the document that the text area shows (false after New and
    // after an Open that failed once it had taken the path).
    bool filePathHoldsDocument = true;

    // The file at strFilePath as the document last matched it: set by a successful Open, Save
    // or Save As and by loading what the file gained; known false after New.
    FileIdentity fileIdentity;
    // How the text goes on with bytes that the file gains (the hash of every byte so far and
    // the reading's state at their end); empty whenever fileIdentity is not known.
    FileContinuation fileContinuation;
};

} // namespace quirna
