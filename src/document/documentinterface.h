#pragma once

#include <QString>

class FileGit;

// What the application shell needs of one open document: the state the menu
// enabling reads, and the save, print and export routes its commands call.
class DocumentInterface
{
public:
    virtual ~DocumentInterface() = default;

    // Whether the document holds edits that are not saved, or its file
    // disappeared; answers at once, without asking a page.
    virtual bool IsChanged() = 0;
    // Lets edits typed into the editor a moment ago reach the document
    // before a command acts on it (waits for the editor's page, without
    // handling user input).
    virtual void SettleEdits() = 0;
    // The native path of the document's file; "" for an untitled document.
    virtual QString path() const = 0;
    // Whether the document may be saved (false for the Home document).
    virtual bool IsEditable() const = 0;
    // The document's git driver; never nullptr.
    virtual FileGit *git() = 0;

    // Saves; asks for a file first when the document has none or `saveAs`.
    // Returns whether the document was saved.
    virtual bool SaveChanges(bool saveAs) = 0;
    virtual void PrintVisual() = 0;
    // Prints the source text with `title` above it (the file's name, or
    // "Untitled Document").
    virtual void PrintSource(const QString &title) = 0;
    virtual void PrintDiff() = 0;
    virtual void PrintVisualToPDF() = 0;
    virtual void PrintSourceToPDF() = 0;
    virtual void PrintDiffToPDF() = 0;
    virtual void ExportToHTML() = 0;
};
