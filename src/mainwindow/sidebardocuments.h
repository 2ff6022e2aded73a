#pragma once

#include <QJsonArray>
#include <QList>
#include <QModelIndex>
#include <QObject>

class MarkdownFile;
class SidebarModel;
class SidebarView;

// A main window's documents as its sidebar holds them: the wiring between
// the documents, the rows of a SidebarModel and the SidebarView that shows
// them. A document followed here feeds its row its new name, its changed
// state and its heading tree as they come, so that no row asks a document
// while it is painted.
class SidebarDocuments : public QObject
{
    Q_OBJECT

public:
    SidebarDocuments(SidebarModel *model, SidebarView *view, QObject *parent = nullptr);

    // The document's row follows the document's events from now on.
    void follow(MarkdownFile *document);
    // Takes the document's row away, with its heading rows.
    void remove(MarkdownFile *document);
    // Reads the pinned files again and moves the rows of the pinned
    // documents, collapsed, to rows 1 and following.
    void movePinnedFirst();

    // The document of a row, or of the document row a heading row lies under.
    MarkdownFile *documentAt(const QModelIndex &index) const;
    // The document of a document row itself; none for any other row.
    MarkdownFile *documentRowAt(const QModelIndex &index) const;
    // The documents of the document rows, in row order, the Home row's first.
    QList<MarkdownFile *> documents() const;
    // Whether a row holds the document.
    bool holds(const MarkdownFile *document) const;

private:
    void headingsAvailable(MarkdownFile *document, const QJsonArray &headings);

    SidebarModel *m_model;
    SidebarView *m_view;
};
