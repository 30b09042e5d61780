#pragma once

#include "core/encoding/text_encoding.h"
#include "core/file_identity.h"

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
    // The file the shown document came from or went to last (Open, Save); unknown after New.
    FileIdentity fileIdentity;
};

} // namespace quirna
