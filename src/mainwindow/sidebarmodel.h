#pragma once

#include "document/documentinterface.h"
#include "mainwindow/sidebarrows.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(DocumentInterface *)

// The rows of the main window's sidebar, apart from any view: the Home row
// first, then one row per open document, and beneath each document row the
// heading tree that document last reported. The window feeds it the
// documents' events (opened, closed, renamed, changed state, new headings);
// it keeps what a row shows (its text, its kind, whether its document holds
// unsaved edits and whether its file is pinned), so that a view and its
// delegate read roles only and nothing asks a document or the settings while
// rows are painted.
//
// The pinned files are read from their store when the model is made and when
// refreshPins() asks, and written only when a pin changes.
class SidebarModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role {
        // The row's tag: the document (DocumentInterface *) of the Home row
        // and of a document row; the heading's "id" (text) of a heading row.
        RowTagRole = Qt::UserRole,
        // The tag of the row's cell: a document row's heading tree (a JSON
        // array) once its document reported one; a heading row's node (a JSON
        // object); nothing for the Home row.
        CellTagRole,
        // SidebarRows::Kind, as an int.
        KindRole,
        // Whether the document's file is pinned (document rows).
        PinnedRole,
        // Whether the document holds what its file does not (document rows).
        ChangedRole,
        // Whether the document may be edited (document rows).
        EditableRole,
        // Whether the row can be expanded: every document row, and a heading
        // row with subheadings.
        ExpandableRole,
    };

    // Where the pinned files are kept: the list (most recently pinned first)
    // and the change of one file's pin.
    struct PinStore
    {
        std::function<QStringList()> read;
        std::function<void(const QString &nativePath, bool pinned)> write;
    };
    // The program's store: the setting "pinnedFiles".
    static PinStore settingsPins();

    explicit SidebarModel(PinStore pins, QObject *parent = nullptr);
    ~SidebarModel() override;

    // ---- What the window tells it

    // The Home row's document; the Home row is made first, always row 0.
    void setHome(DocumentInterface *home);
    // A document row at the end.
    void documentOpened(DocumentInterface *document);
    // Takes the document's row away, with its heading rows.
    void documentClosed(const DocumentInterface *document);
    // The document's file changed its path: its row text and pin follow.
    void documentRenamed(const DocumentInterface *document);
    // The document's changed state may have turned; the row follows when it
    // did.
    void documentModifiedChanged(const DocumentInterface *document);
    // Whether `tree` differs from the heading tree the document's row holds
    // (exactly: a change of letter case in a heading is a change). A row
    // without a tree holds an empty one.
    bool headingsDiffer(const DocumentInterface *document, const QJsonArray &tree) const;
    // Stores the tree on the document's row and makes its heading rows anew;
    // `whole` tells whether it is the whole document's tree, or the first
    // screen's of a long document still coming. The whole tree that follows
    // a first screen's and goes on from it only adds the rows it brings, so
    // that what was expanded and selected stays.
    void setHeadings(const DocumentInterface *document, const QJsonArray &tree, bool whole = true);
    // Whether setHeadings() with `tree` keeps the document's heading rows
    // that stand now.
    bool keepsHeadingRows(const DocumentInterface *document, const QJsonArray &tree) const;

    // ---- Pins

    bool isPinned(const DocumentInterface *document) const;
    // Pins or unpins the document's file; writes the store only when that
    // changes anything. A document without a file is never pinned.
    void setPinned(const DocumentInterface *document, bool pinned);
    // Reads the pinned files from the store again (another window changed
    // them, or the window opens).
    void refreshPins();
    // The pinned files as last read.
    QStringList pinnedFiles() const { return m_pinned; }
    // Moves the rows of the pinned documents to rows 1 and following, in the
    // order of the pinned files; the other rows keep their order after them.
    void movePinnedFirst();

    // ---- Finding rows

    // The top-level row that holds `document`; invalid when none does.
    QModelIndex indexOf(const DocumentInterface *document) const;
    // The document of the row, or of the document row a heading row lies
    // under; nullptr for an invalid index.
    DocumentInterface *documentOf(const QModelIndex &index) const;
    // The documents of the top-level rows in order, the Home row's first.
    QList<DocumentInterface *> documents() const;
    // What the row is, for painting it and for finding its icons.
    static SidebarRows::RowState rowState(const QModelIndex &index);

    // ---- The model

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Node;

    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOfNode(const Node *node) const;
    Node *topLevelNode(const DocumentInterface *document) const;
    int topLevelRow(const DocumentInterface *document) const;
    bool pinnedInList(const QString &nativePath) const;
    // Takes the pins of every document row afresh from the list.
    void applyPins();
    void rowChanged(Node *node, const QList<int> &roles);
    void addHeadings(Node *parent, const QJsonArray &nodes);
    void addFollowing(Node *parent, const QJsonArray &before, const QJsonArray &tree);

    PinStore m_pins;
    QStringList m_pinned;
    std::unique_ptr<Node> m_root;
};
