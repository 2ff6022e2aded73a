/*
 * Passes document signals on to the sidebar model and keeps the view's expansion in step with it.
 * Rows are collapsed before the model removes or moves them, because the view needs an index that
 * is still valid. Lookups go the other way, from a row's index back to its document.
 */
#include "mainwindow/sidebardocuments.h"

#include "document/markdownfile.h"
#include "mainwindow/sidebarmodel.h"
#include "mainwindow/sidebarview.h"
#include "preview/markdownviewer.h"

#include <QLoggingCategory>

// How long opening took, for the start-up benchmark (QT_LOGGING_RULES
// "marvolin.timing.info=true").
Q_LOGGING_CATEGORY(marvolinTiming, "marvolin.timing", QtWarningMsg)

SidebarDocuments::SidebarDocuments(SidebarModel *model, SidebarView *view, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_view(view)
{
}

void SidebarDocuments::follow(MarkdownFile *document)
{
    // Naming this object as the context ends the connection when either side is destroyed, so the
    // lambda never runs on a dead one.
    connect(document, &MarkdownFile::HeadingsAvailable, this,
            [this, document](const QJsonArray &tree) { headingsAvailable(document, tree); });
    MarkdownDocument *text = document->model();
    connect(text, &MarkdownDocument::modifiedChanged, this, [this, document]() { m_model->documentModifiedChanged(document); });
    connect(text, &MarkdownDocument::pathChanged, this, [this, document]() { m_model->documentRenamed(document); });
}

void SidebarDocuments::headingsAvailable(MarkdownFile *document, const QJsonArray &headings)
{
    const QModelIndex row = m_model->indexOf(document);
    // Headings can arrive for a document without a row, and a new parse can bring the same tree.
    // Both stop here, so an expanded outline is not collapsed for nothing.
    if (!row.isValid() || !m_model->headingsDiffer(document, headings))
        return;
    if (!row.data(SidebarModel::CellTagRole).isValid())
        qCInfo(marvolinTiming, "outline filled: %lld headings", static_cast<long long>(headings.size()));
    // New headings show at the next expansion: an expanded row collapses
    // first, while its heading rows still stand. The whole tree that goes on
    // from a first screen's keeps the rows the reader expanded and selected.
    if (!m_model->keepsHeadingRows(document, headings))
        m_view->collapse(row);
    m_model->setHeadings(document, headings, document->viewer()->hasWholeTree());
}

void SidebarDocuments::remove(MarkdownFile *document)
{
    // The index is looked up while the row still exists; after documentClosed() there would be
    // nothing left to collapse.
    m_view->collapse(m_model->indexOf(document));
    m_model->documentClosed(document);
}

void SidebarDocuments::movePinnedFirst()
{
    // The pins are read first because the loop below asks isPinned() which rows are about to move.
    // Each index is looked up just before use rather than kept across the changes.
    m_model->refreshPins();
    for (MarkdownFile *document : documents()) {
        if (m_model->isPinned(document))
            m_view->collapse(m_model->indexOf(document));
    }
    m_model->movePinnedFirst();
}

MarkdownFile *SidebarDocuments::documentAt(const QModelIndex &index) const
{
    // The model deals in DocumentInterface, so the cast gives null for a document of another kind
    // as well as for a row without one.
    return dynamic_cast<MarkdownFile *>(m_model->documentOf(index));
}

MarkdownFile *SidebarDocuments::documentRowAt(const QModelIndex &index) const
{
    // documentAt() alone would also answer for a heading row with the document above it, so the
    // row's kind is checked first.
    return SidebarModel::rowState(index).kind == SidebarRows::Kind::Document ? documentAt(index) : nullptr;
}

QList<MarkdownFile *> SidebarDocuments::documents() const
{
    QList<MarkdownFile *> found;
    for (DocumentInterface *document : m_model->documents()) {
        if (auto *file = dynamic_cast<MarkdownFile *>(document))
            found << file;
    }
    return found;
}

bool SidebarDocuments::holds(const MarkdownFile *document) const
{
    // A null document is answered here without asking the model.
    return document && m_model->indexOf(document).isValid();
}
