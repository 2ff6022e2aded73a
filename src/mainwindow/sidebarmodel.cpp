/*
 * Keeps the sidebar's rows as a tree of nodes under a hidden root and answers the view from it. A
 * model index carries its node's pointer, and an invalid index stands for the root. Document
 * events look up a top-level row by document pointer, change its node and announce the touched
 * roles. Headings arrive as JSON, and setHeadings() either rebuilds the rows below a document or,
 * after a partial tree, appends to them. Pin flags on the rows are derived from m_pinned, the list
 * as last read from the store.
 */
#include "mainwindow/sidebarmodel.h"

#include "document/pinnedfiles.h"
#include "platform/paths.h"

#include <QDir>
#include <QJsonObject>

#include <algorithm>

using SidebarRows::Kind;

// One row: the Home row, a document row or a heading row.
struct SidebarModel::Node
{
    // Not owned; null only for the root. The parent owns this node through its children.
    Node *parent = nullptr;
    // Held by pointer so that a node keeps its address when the vector grows or is reordered:
    // model indexes and the children's parent pointers refer to that address.
    std::vector<std::unique_ptr<Node>> children;
    Kind kind = Kind::Other;
    // The Home row's and a document row's document.
    DocumentInterface *document = nullptr;
    QString text;
    // A heading row's "id".
    QString headingId;
    // What CellTagRole hands out: a QJsonArray on a document row, a QJsonObject on a heading row.
    // It stays an invalid QVariant until headings arrive, which reads as an empty array.
    QVariant cellTag;
    bool pinned = false;
    bool changed = false;
    bool editable = false;
    bool expandable = false;
    // A document row's tree is a first screen's, the rest to follow.
    bool partialTree = false;

    // Searches the parent's children for this node, so the position needs no upkeep when rows
    // move, at the price of a linear search per call. Must not be called on the root, which has no
    // parent.
    int row() const
    {
        const auto &siblings = parent->children;
        const auto found = std::find_if(siblings.begin(), siblings.end(), [this](const auto &node) { return node.get() == this; });
        return int(found - siblings.begin());
    }
};

SidebarModel::PinStore SidebarModel::settingsPins()
{
    return {&PinnedFiles::files, &PinnedFiles::setPinned};
}

SidebarModel::SidebarModel(PinStore pins, QObject *parent)
    : QAbstractItemModel(parent)
    , m_pins(std::move(pins))
    , m_root(std::make_unique<Node>())
{
    // Reads through m_pins, since the parameter has been moved from. A store without a read
    // function counts as an empty list; calling an empty std::function would throw.
    m_pinned = m_pins.read ? m_pins.read() : QStringList();
}

// Defined here because destroying the unique_ptr to Node needs the complete type, which the header
// only declares.
SidebarModel::~SidebarModel() = default;

// ---- What the window tells it --------------------------------------------------

void SidebarModel::setHome(DocumentInterface *home)
{
    // A later call only swaps the document on the standing row, so indexes to it and its selection
    // stay valid.
    if (!m_root->children.empty() && m_root->children.front()->kind == Kind::Home) {
        Node *row = m_root->children.front().get();
        row->document = home;
        rowChanged(row, {RowTagRole});
        return;
    }
    auto row = std::make_unique<Node>();
    row->parent = m_root.get();
    row->kind = Kind::Home;
    row->document = home;
    row->text = QStringLiteral("Home");
    beginInsertRows(QModelIndex(), 0, 0);
    m_root->children.insert(m_root->children.begin(), std::move(row));
    endInsertRows();
}

void SidebarModel::documentOpened(DocumentInterface *document)
{
    auto row = std::make_unique<Node>();
    row->parent = m_root.get();
    row->kind = Kind::Document;
    row->document = document;
    row->text = SidebarRows::rowLabel(document->path());
    row->pinned = pinnedInList(document->path());
    row->changed = document->IsChanged();
    // Taken once, when the row is made; no other method here updates it.
    row->editable = document->IsEditable();
    // Set before any heading is known, and left alone by setHeadings(), so a document row stays
    // expandable even with an empty tree.
    row->expandable = true;
    const int position = int(m_root->children.size());
    beginInsertRows(QModelIndex(), position, position);
    m_root->children.push_back(std::move(row));
    endInsertRows();
}

void SidebarModel::documentClosed(const DocumentInterface *document)
{
    const int row = topLevelRow(document);
    if (row < 0)
        return;
    // Qt wants the range announced while the rows still exist. Erasing the node then frees its
    // heading nodes with it.
    beginRemoveRows(QModelIndex(), row, row);
    m_root->children.erase(m_root->children.begin() + row);
    endRemoveRows();
}

void SidebarModel::documentRenamed(const DocumentInterface *document)
{
    Node *row = topLevelNode(document);
    if (!row || row->kind != Kind::Document)
        return;
    row->text = SidebarRows::rowLabel(row->document->path());
    // The new path is looked up in the list as last read; the store is not asked again.
    row->pinned = pinnedInList(row->document->path());
    rowChanged(row, {Qt::DisplayRole, PinnedRole});
}

void SidebarModel::documentModifiedChanged(const DocumentInterface *document)
{
    Node *row = topLevelNode(document);
    if (!row || row->kind != Kind::Document)
        return;
    const bool changed = row->document->IsChanged();
    // Repeated notices without a real change emit nothing, which spares the view a repaint.
    if (changed == row->changed)
        return;
    row->changed = changed;
    rowChanged(row, {ChangedRole});
}

bool SidebarModel::headingsDiffer(const DocumentInterface *document, const QJsonArray &tree) const
{
    const Node *row = topLevelNode(document);
    if (!row)
        return false;
    // Heading texts are the document's words: a change of letter case is a
    // change the outline shows.
    return row->cellTag.toJsonArray() != tree;
}

namespace {

// Whether `tree` holds `before` as it stands and goes on from it: each node
// of `before` the same in `tree`, the last ones (those a first screen ends
// with) with more children after theirs, and more nodes after them.
bool goesOnFrom(const QJsonArray &before, const QJsonArray &tree)
{
    // Nodes may only be added. An empty `before` passes for any tree, which also ends the
    // recursion.
    if (before.size() > tree.size())
        return false;
    for (qsizetype at = 0; at < before.size(); ++at) {
        const QJsonObject old = before.at(at).toObject();
        const QJsonObject now = tree.at(at).toObject();
        for (const QLatin1String key : {QLatin1String("level"), QLatin1String("id"), QLatin1String("text")}) {
            if (old.value(key) != now.value(key))
                return false;
        }
        const QJsonArray oldChildren = old.value(QLatin1String("children")).toArray();
        const QJsonArray children = now.value(QLatin1String("children")).toArray();
        // Only the last node may have gained children; an earlier one must match in full, as
        // addFollowing() visits just the last. With A[B] before, A[B, C], D goes on from it. With
        // A, D before, A[B], D does not, because A is not the last.
        if (at + 1 < before.size() ? oldChildren != children : !goesOnFrom(oldChildren, children))
            return false;
    }
    return true;
}

} // namespace

// False for a row whose tree was whole, even when the new tree is equal or longer: only a partial
// tree is extended in place.
bool SidebarModel::keepsHeadingRows(const DocumentInterface *document, const QJsonArray &tree) const
{
    const Node *row = topLevelNode(document);
    return row && row->partialTree && goesOnFrom(row->cellTag.toJsonArray(), tree);
}

void SidebarModel::setHeadings(const DocumentInterface *document, const QJsonArray &tree, bool whole)
{
    Node *row = topLevelNode(document);
    if (!row || row->kind != Kind::Document)
        return;
    const QModelIndex index = indexOfNode(row);
    if (keepsHeadingRows(document, tree)) {
        // Must run before the row takes the new tree, since the old one tells which rows already
        // stand.
        addFollowing(row, row->cellTag.toJsonArray(), tree);
        row->cellTag = tree;
        // A further partial tree leaves the row open to being extended once more.
        row->partialTree = !whole;
        rowChanged(row, {CellTagRole});
        return;
    }
    row->partialTree = !whole;
    // Guarded because an empty range, from 0 to -1, must not be announced to Qt.
    if (!row->children.empty()) {
        beginRemoveRows(index, 0, int(row->children.size()) - 1);
        row->children.clear();
        endRemoveRows();
    }
    row->cellTag = tree;
    if (!tree.isEmpty()) {
        // Announces the top headings only. Their subheadings are attached inside the same
        // insertion, and views find them through rowCount() when they need them.
        beginInsertRows(index, 0, int(tree.size()) - 1);
        addHeadings(row, tree);
        endInsertRows();
    }
    rowChanged(row, {CellTagRole});
}

// The rows of `tree` that `before` (whose rows stand under `parent`) lacks:
// the children the last of them gained, and the nodes after it.
void SidebarModel::addFollowing(Node *parent, const QJsonArray &before, const QJsonArray &tree)
{
    if (!before.isEmpty()) {
        Node *last = parent->children.at(before.size() - 1).get();
        const QJsonObject node = tree.at(before.size() - 1).toObject();
        const QJsonArray children = node.value(QLatin1String("children")).toArray();
        addFollowing(last, before.last().toObject().value(QLatin1String("children")).toArray(), children);
        // The last node's stored JSON includes its children, so it is replaced even when the gain
        // lies several levels down. It may also turn expandable here, having had no subheadings
        // before.
        last->cellTag = node;
        last->expandable = !children.isEmpty();
        rowChanged(last, {CellTagRole, ExpandableRole});
    }
    if (tree.size() > before.size()) {
        // Counts from the old size: with 2 nodes before and 5 now, rows 2 to 4 are announced, and
        // the loop collects just those three nodes.
        beginInsertRows(indexOfNode(parent), int(before.size()), int(tree.size()) - 1);
        QJsonArray added;
        for (qsizetype at = before.size(); at < tree.size(); ++at)
            added.append(tree.at(at));
        addHeadings(parent, added);
        endInsertRows();
    }
}

// Emits no model signals itself: the caller must have announced the insertion under `parent`, with
// one row for each entry of `nodes`.
void SidebarModel::addHeadings(Node *parent, const QJsonArray &nodes)
{
    for (const QJsonValue &value : nodes) {
        const QJsonObject heading = value.toObject();
        auto row = std::make_unique<Node>();
        row->parent = parent;
        row->kind = Kind::Heading;
        row->text = heading.value(QLatin1String("text")).toVariant().toString();
        // Going through QVariant turns a numeric id into text as well, where
        // QJsonValue::toString() would give an empty string.
        row->headingId = heading.value(QLatin1String("id")).toVariant().toString();
        row->cellTag = heading;
        const QJsonArray children = heading.value(QLatin1String("children")).toArray();
        row->expandable = !children.isEmpty();
        // The subtree is complete before the row joins its parent.
        addHeadings(row.get(), children);
        parent->children.push_back(std::move(row));
    }
}

// ---- Pins ------------------------------------------------------------------------

bool SidebarModel::isPinned(const DocumentInterface *document) const
{
    const Node *row = topLevelNode(document);
    return row && row->pinned;
}

void SidebarModel::setPinned(const DocumentInterface *document, bool pinned)
{
    const Node *row = topLevelNode(document);
    if (!row || row->kind != Kind::Document || row->document->path().isEmpty() || row->pinned == pinned)
        return;
    // Without a write function nothing is stored, and the reread below leaves the pin as the store
    // has it.
    if (m_pins.write)
        m_pins.write(row->document->path(), pinned);
    // The row's flag is not set directly: rereading keeps m_pinned, its order and all document
    // rows in step with what the store now holds.
    refreshPins();
}

void SidebarModel::refreshPins()
{
    m_pinned = m_pins.read ? m_pins.read() : QStringList();
    applyPins();
}

bool SidebarModel::pinnedInList(const QString &nativePath) const
{
    if (nativePath.isEmpty())
        return false;
    // Removes "." and ".." parts and doubled separators, so "/a/../b.md" is compared as "/b.md".
    const QString file = QDir::cleanPath(nativePath);
    return std::any_of(m_pinned.begin(), m_pinned.end(), [&file](const QString &pinned) { return Paths::sameFile(pinned, file); });
}

void SidebarModel::applyPins()
{
    for (const auto &row : m_root->children) {
        if (row->kind != Kind::Document)
            continue;
        const bool pinned = pinnedInList(row->document->path());
        if (pinned == row->pinned)
            continue;
        row->pinned = pinned;
        rowChanged(row.get(), {PinnedRole});
    }
}

void SidebarModel::movePinnedFirst()
{
    // Pinned rows begin after the Home row when there is one, otherwise at the top.
    const int first = !m_root->children.empty() && m_root->children.front()->kind == Kind::Home ? 1 : 0;
    QList<Node *> pinned;
    for (const auto &row : m_root->children) {
        if (row->kind == Kind::Document && row->pinned)
            pinned << row.get();
    }
    QList<Node *> order;
    for (const QString &file : std::as_const(m_pinned)) {
        for (Node *row : std::as_const(pinned)) {
            // One list entry places at most one row. If two rows show the same file, the second is
            // picked up by the loop below.
            if (!order.contains(row) && Paths::sameFile(QDir::cleanPath(row->document->path()), file)) {
                order << row;
                break;
            }
        }
    }
    // A pinned document the list names in no form it matches keeps a row too.
    for (Node *row : std::as_const(pinned)) {
        if (!order.contains(row))
            order << row;
    }
    for (qsizetype place = 0; place < order.size(); ++place) {
        const int target = first + int(place);
        const int current = order.at(place)->row();
        // A row already in place is skipped, because Qt refuses a move onto the row's own
        // position.
        if (current == target)
            continue;
        // Every row before `target` is placed already: the row moves up.
        beginMoveRows(QModelIndex(), current, current, QModelIndex(), target);
        auto &rows = m_root->children;
        // Lifts one row to `target` and shifts those between down by one, keeping their order.
        // With Home, a, b, c and c pinned, target is 1 and current is 3, which gives Home, c, a,
        // b.
        std::rotate(rows.begin() + target, rows.begin() + current, rows.begin() + current + 1);
        endMoveRows();
    }
}

// ---- Finding rows --------------------------------------------------------------------

SidebarModel::Node *SidebarModel::nodeOf(const QModelIndex &index) const
{
    // The pointer is the node itself, not its parent, so an index must come from this model and
    // its row must still exist.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex SidebarModel::indexOfNode(const Node *node) const
{
    // The root maps to the invalid index, which is how Qt names the parent of top-level rows.
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row(), 0, const_cast<Node *>(node));
}

int SidebarModel::topLevelRow(const DocumentInterface *document) const
{
    if (!document)
        return -1;
    const auto &rows = m_root->children;
    // Compares addresses only and calls nothing on the document. The Home row matches too, which
    // is why callers meant for document rows check the kind.
    const auto found = std::find_if(rows.begin(), rows.end(), [document](const auto &row) { return row->document == document; });
    return found == rows.end() ? -1 : int(found - rows.begin());
}

SidebarModel::Node *SidebarModel::topLevelNode(const DocumentInterface *document) const
{
    const int row = topLevelRow(document);
    return row < 0 ? nullptr : m_root->children.at(row).get();
}

QModelIndex SidebarModel::indexOf(const DocumentInterface *document) const
{
    const int row = topLevelRow(document);
    return row < 0 ? QModelIndex() : index(row, 0);
}

DocumentInterface *SidebarModel::documentOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const Node *row = nodeOf(index);
    // Climbs from a heading at any depth to the top-level row, whose document is the answer.
    while (row->parent != m_root.get())
        row = row->parent;
    return row->document;
}

QList<DocumentInterface *> SidebarModel::documents() const
{
    QList<DocumentInterface *> found;
    for (const auto &row : m_root->children)
        found << row->document;
    return found;
}

SidebarRows::RowState SidebarModel::rowState(const QModelIndex &index)
{
    // An invalid index yields the defaults: kind Other, not pinned, editable. Reading through
    // roles rather than nodes is what allows this to be static.
    SidebarRows::RowState state;
    if (!index.isValid())
        return state;
    state.kind = Kind(index.data(KindRole).toInt());
    state.pinned = index.data(PinnedRole).toBool();
    state.editable = index.data(EditableRole).toBool();
    return state;
}

void SidebarModel::rowChanged(Node *node, const QList<int> &roles)
{
    const QModelIndex index = indexOfNode(node);
    Q_EMIT dataChanged(index, index, roles);
}

// ---- The model ------------------------------------------------------------------------

QModelIndex SidebarModel::index(int row, int column, const QModelIndex &parent) const
{
    // Checks row and column against rowCount() and columnCount(), so the access below stays in
    // range.
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, nodeOf(parent)->children.at(row).get());
}

QModelIndex SidebarModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOfNode(nodeOf(child)->parent);
}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention for tree models, only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int SidebarModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool SidebarModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return !m_root->children.empty();
    // A document row can be expanded before its document reported any
    // heading: it then lists none.
    return parent.column() == 0 && nodeOf(parent)->expandable;
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *row = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return row->text;
    case RowTagRole:
        // The value's type depends on the kind: text for a heading, a document pointer for the
        // other rows. Readers should check KindRole first.
        return row->kind == Kind::Heading ? QVariant(row->headingId) : QVariant::fromValue(row->document);
    case CellTagRole:
        return row->cellTag;
    case KindRole:
        return int(row->kind);
    case PinnedRole:
        return row->pinned;
    case ChangedRole:
        return row->changed;
    case EditableRole:
        return row->editable;
    case ExpandableRole:
        return row->expandable;
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
