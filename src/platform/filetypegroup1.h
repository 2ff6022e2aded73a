#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QString>

// The kinds of file the program opens or writes through dialogs. Each is a
// Dialogs::FileType, so it serves directly as an open or save dialog filter.
namespace FileTypeGroup1 {

struct FileType : Dialogs::FileType
{
    QString typeName;   // "MarkdownDocument", "HTMLdocument", "PDFdocument"
    QString identifier; // the type identifier ("com.adobe.pdf")
    QString conformsTo; // the identifiers it conforms to, comma separated

    // Whether `path` has one of this type's extensions, ignoring letter case
    // ("notes.MD" is a Markdown document, "notes.markdown" is not).
    bool accepts(const QString &path) const;
};

// Makes the three types. Called once during start-up; the accessors make them
// on first use too, so calling it is never required.
void initialize();

const FileType &MarkdownDocument();
const FileType &HTMLdocument();
const FileType &PDFdocument();

// All three, in the order Markdown, HTML, PDF.
QList<FileType> all();

} // namespace FileTypeGroup1
