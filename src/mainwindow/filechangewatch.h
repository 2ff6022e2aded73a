#pragma once

#include <QList>
#include <QString>

#include <functional>

class MarkdownFile;
class QWidget;

// The main window's watch over its documents' files, one pass at a time
// (the window runs one a second). For each document it looks at the file's
// path only, decides, and acts: an outside change is read again when the
// document holds no edits and asked about when it does; a file that can no
// longer be read is told once for that version; a file gone is told once,
// and its document then counts as unsaved.
//
// The questions are modal: a pass that falls due while one is open does
// nothing, and a document closed meanwhile is left alone.
class FileChangeWatch
{
public:
    // What the watch needs of its window.
    struct Host
    {
        // The documents to look at, in row order.
        std::function<QList<MarkdownFile *>()> documents;
        // Whether the document is still open there.
        std::function<bool(const MarkdownFile *document)> holds;
        // Whether the user agrees to a question (its Action button).
        std::function<bool(const QString &title, const QString &message, const QString &explanation,
                           const QString &yes, const QString &no)>
            ask;
        // The window the messages stand over.
        QWidget *window = nullptr;
    };

    explicit FileChangeWatch(Host host);

    // One pass over the documents.
    void pass();

private:
    // The watch's work for one document.
    void checkFile(MarkdownFile *document);
    void askToReload(MarkdownFile *document);
    void tellFileGone(MarkdownFile *document);

    Host m_host;
    bool m_checking = false;
};
