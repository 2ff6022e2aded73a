#include "mainwindow/windowmain.h"

#include "document/markdownfile.h"
#include "document/pinnedfiles.h"
#include "mainwindow/folderwalk.h"
#include "document/openablefile.h"
#include "mainwindow/sidebarrows.h"
#include "platform/dialogs.h"
#include "platform/extensions.h"
#include "platform/paths.h"
#include "preview/markdownviewer.h"
#include "svg/korvantifontawesome.h"
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvanticolors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// How long opening took, for the start-up benchmark (QT_LOGGING_RULES
// "marvolin.timing.info=true").
Q_LOGGING_CATEGORY(marvolinTiming, "marvolin.timing", QtWarningMsg)

namespace {

constexpr int RowTagRole = Qt::UserRole;
constexpr int CellTagRole = Qt::UserRole + 1;
constexpr int sidebarWidth = 200;
constexpr int titleHeight = 34;
constexpr int rowHeight = 30;

QColor colour(quint32 value)
{
    return KorvantiColors::fromValue(value);
}

QColor sidebarColour()
{
    return KorvantiColors::Desaturate(colour(KorvantiColors::DarkBlue), 15);
}

QColor titleStripColour()
{
    return KorvantiColors::Saturate(colour(KorvantiColors::DarkBlue), 10);
}

MarkdownFile *documentOf(const QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    return qobject_cast<MarkdownFile *>(item->data(0, RowTagRole).value<QObject *>());
}

bool isHeading(const QTreeWidgetItem *item)
{
    return item && item->data(0, RowTagRole).userType() == QMetaType::QString;
}

bool isMarkdownName(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("md"), Qt::CaseInsensitive) == 0;
}

// What OpenDocument does not ignore: a folder or a Markdown file.
bool isOpenable(const QString &path)
{
    return QFileInfo(path).isDir() || isMarkdownName(path);
}

void fillRow(QTreeWidgetItem *item, MarkdownFile *document)
{
    item->setText(0, SidebarRows::rowLabel(document->path()));
    item->setData(0, RowTagRole, QVariant::fromValue<QObject *>(document));
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

// What a row is, alike for painting it and for finding its pin and close icons.
SidebarRows::RowState stateOf(const QTreeWidgetItem *item, bool home)
{
    SidebarRows::RowState state;
    const MarkdownFile *document = documentOf(item);
    if (home) {
        state.kind = SidebarRows::Kind::Home;
    } else if (document) {
        state.kind = SidebarRows::Kind::Document;
        state.pinned = document->IsPinned();
        state.editable = document->IsEditable();
    } else if (isHeading(item)) {
        state.kind = SidebarRows::Kind::Heading;
    }
    return state;
}

void painted(QWidget *widget, const QColor &fill)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, fill);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

// ---- The sidebar list ------------------------------------------------------------

// The list control: draws its own rows and chevrons, lets presses on the pin
// and close icons act instead of selecting, and takes dropped files.
class SidebarList : public QTreeWidget
{
public:
    explicit SidebarList(windowMain *window)
        : QTreeWidget(window)
        , m_window(window)
    {
    }

protected:
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override
    {
        painter->fillRect(rect, sidebarColour());
        const QTreeWidgetItem *item = itemFromIndex(index);
        if (!item || item->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator)
            return;
        const QImage chevron = m_window->icon(item->isExpanded() ? QStringLiteral("chevronDown") : QStringLiteral("chevronRight"));
        const QRect widget(rect.right() + 1 - indentation(), rect.top(), indentation(), rect.height());
        painter->drawImage(widget.left() + (widget.width() - chevron.width()) / 2,
                           widget.top() + (widget.height() - chevron.height()) / 2, chevron);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        QTreeWidgetItem *item = itemAt(event->position().toPoint());
        // A press below the rows keeps the selection.
        if (!item) {
            event->accept();
            return;
        }
        if (event->button() == Qt::LeftButton
            && m_window->listExplorer_CellPressed(m_window->rowIndex(item), int(event->position().x()))) {
            event->accept();
            return;
        }
        QTreeWidget::mousePressEvent(event);
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (windowMain::openableDrops(event->mimeData()).isEmpty())
            event->ignore();
        else
            event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (windowMain::openableDrops(event->mimeData()).isEmpty())
            event->ignore();
        else
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent *event) override
    {
        const QStringList paths = windowMain::openableDrops(event->mimeData());
        if (paths.isEmpty()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        m_window->dropFiles(paths);
    }

private:
    windowMain *m_window;
};

namespace {

// Paints one row: its icon, its text on the selection's light highlight, the
// unsaved-edits dot, and the pin and close icons of document rows.
class SidebarDelegate : public QStyledItemDelegate
{
public:
    SidebarDelegate(windowMain *window, QTreeWidget *list)
        : QStyledItemDelegate(list)
        , m_window(window)
        , m_list(list)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), rowHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect cell = option.rect;
        painter->save();
        painter->fillRect(cell, sidebarColour());
        const QTreeWidgetItem *item = m_list->itemFromIndex(index);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!item || text.isEmpty()) {
            painter->restore();
            return;
        }
        painter->translate(cell.topLeft());
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const auto pick = [&](const char *key) {
            return m_window->icon(QLatin1String(key) + (selected ? QStringLiteral("Selected") : QString()));
        };

        const bool home = !item->parent() && m_list->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) == 0;
        const SidebarRows::RowState state = stateOf(item, home);
        bool changed = false;
        QImage leading;
        switch (state.kind) {
        case SidebarRows::Kind::Home:
            leading = pick("home");
            break;
        case SidebarRows::Kind::Document:
            changed = documentOf(item)->IsChanged();
            leading = pick("file");
            break;
        case SidebarRows::Kind::Heading:
            leading = pick("heading");
            break;
        case SidebarRows::Kind::Other:
            break;
        }
        const int height = cell.height();
        const SidebarRows::CellLayout layout = SidebarRows::cellLayout(state, 0, cell.width(), height, leading.size());

        QFont font = m_list->font();
        font.setItalic(changed);
        painter->setFont(font);
        const QFontMetrics metrics(font, painter->device());
        const int advance = metrics.horizontalAdvance(text);
        const int textWidth = qMax(0, qMin(advance, layout.available));
        // Only a name wider than its room is cut; one that fits is drawn whole.
        const QString shown = advance > layout.available ? metrics.elidedText(text, Qt::ElideRight, textWidth) : text;

        painter->setRenderHint(QPainter::Antialiasing);
        if (selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour(KorvantiColors::NearWhite));
            painter->drawRoundedRect(QRectF(0, 4, layout.textX + textWidth + 8, height - 8), 6, 6);
        }
        if (!leading.isNull()) {
            painter->drawImage(layout.leading.topLeft(), leading);
            if (changed) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(colour(KorvantiColors::Red));
                painter->drawEllipse(QRectF(layout.leading.left() + 6, height - 14, 10, 10));
            }
        }
        painter->setPen(colour(selected ? KorvantiColors::DarkGrey : KorvantiColors::NearWhite));
        const int baseline = metrics.ascent() + (height - metrics.height()) / 2;
        painter->drawText(layout.textX, baseline, shown);
        if (!layout.close.isEmpty())
            painter->drawImage(layout.close.topLeft(), m_window->icon(QStringLiteral("close")));
        if (!layout.pin.isEmpty())
            painter->drawImage(layout.pin.topLeft(), m_window->icon(state.pinned ? QStringLiteral("pinSet") : QStringLiteral("pin")));
        painter->restore();
    }

private:
    windowMain *m_window;
    QTreeWidget *m_list;
};

} // namespace

// ---- Services ------------------------------------------------------------------

windowMain::Services &windowMain::servicesStore()
{
    static Services stored;
    return stored;
}

void windowMain::setServices(const Services &services)
{
    servicesStore() = services;
}

const windowMain::Services &windowMain::services()
{
    return servicesStore();
}

// ---- Construction ----------------------------------------------------------------

windowMain::windowMain(bool loadPins, QWidget *parent)
    : lsWindow(parent)
    , loadPinnedFiles(loadPins)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Marvolin"));
    setWindowSettingsName(QStringLiteral("MainWindow"));
    setMinimumSize(900, 600);
    setMaximumSize(32000, 32000);
    resize(900, 600);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    layout->addWidget(m_frame);
    m_frame->installEventFilter(this);

    m_rectSidebar = new QWidget(m_frame);
    m_rectSidebar->setObjectName(QStringLiteral("rectSidebar"));
    painted(m_rectSidebar, sidebarColour());

    m_timerFileCheck = new QTimer(this);
    m_timerFileCheck->setObjectName(QStringLiteral("timerFileCheck"));
    m_timerFileCheck->setInterval(1000);
    connect(m_timerFileCheck, &QTimer::timeout, this, &windowMain::timerFileCheck_Action);

    m_rectTitlebar = new QWidget(m_frame);
    m_rectTitlebar->setObjectName(QStringLiteral("rectTitlebar"));
    painted(m_rectTitlebar, titleStripColour());

    m_labelTitle = new QLabel(QStringLiteral("Marvolin"), m_rectTitlebar);
    m_labelTitle->setObjectName(QStringLiteral("labelTitle"));
    m_labelTitle->setTextFormat(Qt::PlainText);
    m_labelTitle->setAlignment(Qt::AlignCenter);
    QFont bold = m_labelTitle->font();
    bold.setBold(true);
    m_labelTitle->setFont(bold);
    QPalette labelPalette = m_labelTitle->palette();
    labelPalette.setColor(QPalette::WindowText, colour(KorvantiColors::NearWhite));
    m_labelTitle->setPalette(labelPalette);

    m_listExplorer = new SidebarList(this);
    m_listExplorer->setParent(m_frame);
    m_listExplorer->setObjectName(QStringLiteral("listExplorer"));
    m_listExplorer->setColumnCount(1);
    m_listExplorer->setHeaderHidden(true);
    m_listExplorer->header()->setStretchLastSection(true);
    m_listExplorer->setFrameShape(QFrame::NoFrame);
    m_listExplorer->setIndentation(14);
    m_listExplorer->setUniformRowHeights(true);
    m_listExplorer->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listExplorer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listExplorer->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listExplorer->setContextMenuPolicy(Qt::CustomContextMenu);
    m_listExplorer->setAcceptDrops(true);
    m_listExplorer->viewport()->setAcceptDrops(true);
    m_listExplorer->setDragDropMode(QAbstractItemView::DropOnly);
    m_listExplorer->setItemDelegate(new SidebarDelegate(this, m_listExplorer));
    QPalette listPalette = m_listExplorer->palette();
    listPalette.setColor(QPalette::Base, sidebarColour());
    listPalette.setColor(QPalette::Window, sidebarColour());
    listPalette.setColor(QPalette::Highlight, sidebarColour());
    m_listExplorer->setPalette(listPalette);
    connect(m_listExplorer, &QTreeWidget::itemSelectionChanged, this, &windowMain::listExplorer_SelectionChanged);
    connect(m_listExplorer, &QTreeWidget::itemExpanded, this, &windowMain::listExplorer_RowExpanded);
    connect(m_listExplorer, &QTreeWidget::itemCollapsed, this, &windowMain::listExplorer_RowCollapsed);
    connect(m_listExplorer, &QWidget::customContextMenuRequested, this, &windowMain::listExplorer_ContextMenu);

    layoutFrame();
}

windowMain::~windowMain() = default;

QTreeWidget *windowMain::listExplorer() const
{
    return m_listExplorer;
}

void windowMain::Opening()
{
    lsWindow::Opening();
    buildIcons();
    buildHome();
    if (loadPinnedFiles)
        loadPins();
    updatePinnedRows();
    m_timerFileCheck->start();
}

bool windowMain::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && services().activated)
        services().activated(this);
    return lsWindow::event(event);
}

bool windowMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame && event->type() == QEvent::Resize)
        layoutFrame();
    return lsWindow::eventFilter(watched, event);
}

void windowMain::layoutFrame()
{
    const int width = m_frame->width();
    const int height = m_frame->height();
    m_rectSidebar->setGeometry(0, 0, sidebarWidth, titleHeight);
    m_rectTitlebar->setGeometry(sidebarWidth, 0, width - sidebarWidth, titleHeight);
    m_labelTitle->setGeometry(20, 7, m_rectTitlebar->width() - 40, 20);
    m_listExplorer->setGeometry(0, titleHeight, sidebarWidth, height - titleHeight);
    for (MarkdownFile *document : documents())
        placeContainer(document);
}

void windowMain::placeContainer(MarkdownFile *document)
{
    const int left = m_listExplorer->x() + m_listExplorer->width();
    const int top = m_rectTitlebar->y() + m_rectTitlebar->height();
    document->setGeometry(left, top, m_frame->width() - left, m_frame->height() - top);
}

void windowMain::buildIcons()
{
    const auto render = [](const char *name, quint32 tint, int width, int height) {
        return KorvantiFontAwesome::Render(KorvantiFontAwesome::IconTypes::Solid, QLatin1String(name),
                                           ColorGroup(colour(tint)), width, height);
    };
    using KorvantiColors::DarkGrey;
    using KorvantiColors::NearWhite;
    m_icons.clear();
    m_icons.insert(QStringLiteral("close"), render("xmark", NearWhite, 10, 14));
    m_icons.insert(QStringLiteral("file"), render("file-lines", NearWhite, 12, 14));
    m_icons.insert(QStringLiteral("fileSelected"), render("file-lines", DarkGrey, 12, 14));
    m_icons.insert(QStringLiteral("heading"), render("heading", NearWhite, 12, 14));
    m_icons.insert(QStringLiteral("headingSelected"), render("heading", DarkGrey, 12, 14));
    m_icons.insert(QStringLiteral("chevronDown"), render("chevron-down", NearWhite, 10, 10));
    m_icons.insert(QStringLiteral("chevronRight"), render("chevron-right", NearWhite, 8, 10));
    m_icons.insert(QStringLiteral("home"), render("house-chimney-window", NearWhite, 16, 14));
    m_icons.insert(QStringLiteral("homeSelected"), render("house-chimney-window", DarkGrey, 16, 14));

    const QImage thumbtack = render("thumbtack", NearWhite, 8, 10);
    QImage pin(16, 16, QImage::Format_ARGB32_Premultiplied);
    pin.fill(Qt::transparent);
    QImage pinSet = pin;
    {
        QPainter painter(&pin);
        painter.drawImage(4, 3, thumbtack);
    }
    {
        QPainter painter(&pinSet);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(KorvantiColors::Desaturate(colour(KorvantiColors::DarkBlue), 45));
        painter.drawRoundedRect(QRectF(0, 0, 16, 16), 2, 2);
        painter.drawImage(4, 3, thumbtack);
    }
    m_icons.insert(QStringLiteral("pin"), pin);
    m_icons.insert(QStringLiteral("pinSet"), pinSet);
}

// ---- Documents and rows ------------------------------------------------------------

MarkdownFile *windowMain::makeDocument(const QString &nativePath, bool editable, const OpenableFile::Result *examined)
{
    auto *document = new MarkdownFile(nativePath, editable, m_frame);
    document->hide();
    if (examined)
        document->setOpenedFile(*examined);
    if (editable) {
        connect(document, &MarkdownFile::HeadingsAvailable, this,
                [this, document](const QJsonArray &tree) { onDocumentHeadingsAvailable(document, tree); });
        connect(document, &MarkdownFile::Saved, this, [this, document]() { onDocumentSaved(document); });
        connect(document, &MarkdownFile::Changed, this, &windowMain::onDocumentChanged);
    }
    connect(document->viewer(), &MarkdownViewer::DocumentLinkPressed, this, [](const QString &path, bool newWindow) {
        // A link to a picture beside the document opens nothing, however it
        // was followed: no new window stays empty for it.
        if (isOpenable(path) && services().openLinkedDocument)
            services().openLinkedDocument(path, newWindow);
    });
    connect(document->viewer(), &MarkdownViewer::RecentLinkPressed, this, [](const QString &url, bool newWindow) {
        if (services().openRecentLink)
            services().openRecentLink(url, newWindow);
    });
    placeContainer(document);
    // Embedded, the document opens: it lays out its view and reads its file,
    // also while it stays hidden.
    document->ensurePolished();
    return document;
}

QTreeWidgetItem *windowMain::addDocumentRow(MarkdownFile *document, int at)
{
    auto *item = new QTreeWidgetItem;
    fillRow(item, document);
    if (at < 0)
        m_listExplorer->addTopLevelItem(item);
    else
        m_listExplorer->insertTopLevelItem(at, item);
    return item;
}

void windowMain::buildHome()
{
    const QString home = services().homeFile ? services().homeFile() : QString();
    MarkdownFile *document = makeDocument(home, false);
    auto *item = new QTreeWidgetItem;
    item->setText(0, QStringLiteral("Home"));
    item->setData(0, RowTagRole, QVariant::fromValue<QObject *>(document));
    m_listExplorer->addTopLevelItem(item);
    selectRow(0);
}

void windowMain::ReloadHome()
{
    QTreeWidgetItem *item = m_listExplorer->topLevelItem(0);
    MarkdownFile *home = documentOf(item);
    if (!home)
        return;
    const QString file = services().homeFile ? services().homeFile() : QString();
    if (home->path() == file) {
        home->Reload();
        return;
    }
    // The Home document moved (its folder had to be made anew elsewhere).
    MarkdownFile *replacement = makeDocument(file, false);
    item->setData(0, RowTagRole, QVariant::fromValue<QObject *>(replacement));
    if (m_currentViewer == home) {
        m_currentViewer = replacement;
        replacement->show();
    }
    home->hide();
    home->deleteLater();
}

void windowMain::NewDocument()
{
    MarkdownFile *document = makeDocument(QString(), true);
    QTreeWidgetItem *item = addDocumentRow(document, -1);
    selectRow(rowIndex(item));
}

QTreeWidgetItem *windowMain::rowHolding(const QString &nativePath) const
{
    for (int index = 0; index < m_listExplorer->topLevelItemCount(); ++index) {
        QTreeWidgetItem *item = m_listExplorer->topLevelItem(index);
        const MarkdownFile *document = documentOf(item);
        if (document && !document->path().isEmpty() && Paths::sameFile(document->path(), nativePath))
            return item;
    }
    return nullptr;
}

void windowMain::OpenDocument(const QString &nativePath, bool show)
{
    const QString path = nativePath.isEmpty() ? QString() : QFileInfo(nativePath).absoluteFilePath();
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.isDir() && !isMarkdownName(path)) {
        OpenFolder(path);
        return;
    }
    if (!isMarkdownName(path))
        return;
    if (QTreeWidgetItem *open = rowHolding(path)) {
        selectRow(rowIndex(open));
        if (services().addRecentFile)
            services().addRecentFile(documentOf(open)->path());
        return;
    }
    const OpenableFile::Result examined = OpenableFile::examine(path);
    if (examined.verdict != OpenableFile::Verdict::Open)
        Dialogs::showMessage(OpenableFile::message(examined, path), this);
    if (!OpenableFile::opens(examined.verdict))
        return;

    MarkdownFile *document = makeDocument(path, true, &examined);
    QTreeWidgetItem *item = addDocumentRow(document, -1);
    if (services().addRecentFile)
        services().addRecentFile(path);
    if (show)
        selectRow(rowIndex(item));
}

void windowMain::OpenFolder(const QString &folder)
{
    const QString index = FolderWalk::indexFile(folder);
    if (!index.isEmpty()) {
        OpenDocument(index, true);
        return;
    }
    const std::optional<QStringList> found = FolderWalk::collectWhileShowingProgress(folder, this);
    if (!found)
        return;
    const QStringList &files = *found;
    if (files.size() > 10
        && !ask(QStringLiteral("Loading Multiple Files"), QStringLiteral("Found %1 files to load.").arg(files.size()),
                QStringLiteral("This may take some time to complete. Do you wish to continue?"), QStringLiteral("Yes"),
                QStringLiteral("No")))
        return;
    for (const QString &file : files) {
        if (isMarkdownName(file))
            OpenDocument(file, true);
    }
}

bool windowMain::ask(const QString &title, const QString &message, const QString &explanation, const QString &yes,
                     const QString &no)
{
    Dialogs::Message question;
    question.icon = Dialogs::Icon::Caution;
    question.title = title;
    question.message = message;
    question.explanation = explanation;
    question.actionCaption = yes;
    question.cancelCaption = no;
    question.cancelVisible = true;
    return Dialogs::showMessage(question, this) == Dialogs::Button::Action;
}

// ---- Rows -----------------------------------------------------------------------------

namespace {

void flatten(QTreeWidgetItem *item, QList<QTreeWidgetItem *> &rows)
{
    rows << item;
    // Heading rows exist only while their row is expanded.
    for (int child = 0; child < item->childCount(); ++child)
        flatten(item->child(child), rows);
}

QList<QTreeWidgetItem *> allRows(const QTreeWidget *list)
{
    QList<QTreeWidgetItem *> rows;
    for (int index = 0; index < list->topLevelItemCount(); ++index)
        flatten(list->topLevelItem(index), rows);
    return rows;
}

} // namespace

int windowMain::LastRowIndex() const
{
    return int(allRows(m_listExplorer).size()) - 1;
}

QTreeWidgetItem *windowMain::rowItem(int row) const
{
    return row < 0 ? nullptr : allRows(m_listExplorer).value(row);
}

int windowMain::rowIndex(const QTreeWidgetItem *item) const
{
    return int(allRows(m_listExplorer).indexOf(const_cast<QTreeWidgetItem *>(item)));
}

MarkdownFile *windowMain::getViewerFor(int row) const
{
    const QTreeWidgetItem *item = rowItem(row);
    while (item && item->parent())
        item = item->parent();
    return documentOf(item);
}

QList<MarkdownFile *> windowMain::documents() const
{
    QList<MarkdownFile *> found;
    for (int index = 0; index < m_listExplorer->topLevelItemCount(); ++index) {
        if (MarkdownFile *document = documentOf(m_listExplorer->topLevelItem(index)))
            found << document;
    }
    return found;
}

QTreeWidgetItem *windowMain::documentRow(const MarkdownFile *document) const
{
    for (int index = 0; index < m_listExplorer->topLevelItemCount(); ++index) {
        if (documentOf(m_listExplorer->topLevelItem(index)) == document)
            return m_listExplorer->topLevelItem(index);
    }
    return nullptr;
}

bool windowMain::holds(const MarkdownFile *document) const
{
    return document && documentRow(document);
}

int windowMain::SelectedRowIndex() const
{
    const QList<QTreeWidgetItem *> selected = m_listExplorer->selectedItems();
    return selected.isEmpty() ? -1 : rowIndex(selected.first());
}

void windowMain::selectRow(int row)
{
    QTreeWidgetItem *item = rowItem(row);
    if (!item)
        item = m_listExplorer->topLevelItem(0);
    if (!item)
        return;
    if (item->isSelected() && m_listExplorer->currentItem() == item) {
        // Selecting the selected row again runs the selection handling too.
        listExplorer_SelectionChanged();
        return;
    }
    m_listExplorer->setCurrentItem(item);
}

// ---- Selection and title ---------------------------------------------------------------

void windowMain::listExplorer_SelectionChanged()
{
    if (m_selecting)
        return;
    const QList<QTreeWidgetItem *> selected = m_listExplorer->selectedItems();
    QTreeWidgetItem *item = selected.value(0);
    if (!item) {
        if (m_listExplorer->topLevelItemCount() > 0)
            m_listExplorer->setCurrentItem(m_listExplorer->topLevelItem(0));
        return;
    }
    MarkdownFile *shown = documentOf(item);
    if (!shown && isHeading(item)) {
        shown = getViewerFor(rowIndex(item));
        if (shown)
            shown->ScrollTo(item->data(0, CellTagRole).toJsonObject());
    }
    if (!shown || shown == m_currentViewer)
        return;
    if (m_currentViewer)
        m_currentViewer->hide();
    setCurrentViewer(shown);
    shown->show();
}

QString windowMain::shortenToWidth(const QString &text, int width)
{
    const QFontMetrics metrics(QApplication::font());
    return SidebarRows::shortenToWidth(text, width, [&metrics](const QString &candidate) {
        return metrics.horizontalAdvance(candidate);
    });
}

void windowMain::setCurrentViewer(MarkdownFile *document)
{
    m_currentViewer = document;
    const QString path = document ? document->path() : QString();
    const auto isHome = [&path]() {
        for (const auto &home : {services().homeFile, services().homeTemplate}) {
            if (home && Paths::sameFile(path, home()))
                return true;
        }
        return false;
    };
    if (path.isEmpty() || isHome()) {
        setWindowTitle(QStringLiteral("Marvolin"));
        m_labelTitle->setText(QStringLiteral("Marvolin"));
        return;
    }
    setWindowTitle(QStringLiteral("Marvolin - [%1]").arg(path));
    m_labelTitle->setText(QStringLiteral("Marvolin - [%1]").arg(shortenToWidth(path, m_labelTitle->width() - 200)));
}

// ---- Headings -------------------------------------------------------------------------------

void windowMain::listExplorer_RowExpanded(QTreeWidgetItem *item)
{
    if (item->childCount() > 0)
        return;
    const QVariant tag = item->data(0, CellTagRole);
    QJsonArray nodes;
    if (tag.userType() == QMetaType::QJsonArray)
        nodes = tag.toJsonArray();
    else if (tag.userType() == QMetaType::QJsonObject)
        nodes = tag.toJsonObject().value(QLatin1String("children")).toArray();
    for (const QJsonValue &value : std::as_const(nodes)) {
        const QJsonObject node = value.toObject();
        auto *child = new QTreeWidgetItem(item);
        child->setText(0, node.value(QLatin1String("text")).toVariant().toString());
        child->setData(0, RowTagRole, node.value(QLatin1String("id")).toVariant().toString());
        child->setData(0, CellTagRole, node);
        child->setChildIndicatorPolicy(node.value(QLatin1String("children")).toArray().isEmpty()
                                           ? QTreeWidgetItem::DontShowIndicator
                                           : QTreeWidgetItem::ShowIndicator);
    }
}

void windowMain::listExplorer_RowCollapsed(QTreeWidgetItem *item)
{
    // A collapsed row holds no heading rows; expanding builds them again
    // from the stored tree.
    QTreeWidgetItem *selected = m_listExplorer->selectedItems().value(0);
    bool selectedInside = false;
    for (QTreeWidgetItem *up = selected ? selected->parent() : nullptr; up; up = up->parent())
        selectedInside = selectedInside || up == item;
    {
        const QSignalBlocker quiet(m_listExplorer);
        qDeleteAll(item->takeChildren());
    }
    if (selectedInside)
        m_listExplorer->setCurrentItem(item);
}

void windowMain::onDocumentHeadingsAvailable(MarkdownFile *document, const QJsonArray &headings)
{
    QTreeWidgetItem *item = documentRow(document);
    if (!item)
        return;
    const QVariant stored = item->data(0, CellTagRole);
    const QJsonArray before = stored.userType() == QMetaType::QJsonArray ? stored.toJsonArray() : QJsonArray();
    // Heading texts are the document's words: a change of letter case is a
    // change the outline shows.
    if (QJsonDocument(before).toJson(QJsonDocument::Compact) == QJsonDocument(headings).toJson(QJsonDocument::Compact))
        return;
    if (!stored.isValid())
        qCInfo(marvolinTiming, "outline filled: %lld headings", static_cast<long long>(headings.size()));
    item->setData(0, CellTagRole, headings);
    if (item->isExpanded())
        item->setExpanded(false);
}

// ---- Document events ----------------------------------------------------------------------

void windowMain::onDocumentChanged()
{
    m_listExplorer->viewport()->update();
}

void windowMain::onDocumentSaved(MarkdownFile *document)
{
    // A first save or a Save As names the document anew: its row and, when
    // it is shown, the title follow.
    if (QTreeWidgetItem *item = documentRow(document))
        item->setText(0, SidebarRows::rowLabel(document->path()));
    if (document == m_currentViewer)
        setCurrentViewer(document);
    m_listExplorer->viewport()->update();
}

// ---- Pointer, context menu, drops ------------------------------------------------------

bool windowMain::isOverCloseIcon(int row, int x) const
{
    return row > 0 && SidebarRows::isOverCloseIcon(stateOf(rowItem(row), false), x, m_listExplorer->viewport()->width());
}

bool windowMain::isOverPinIcon(int row, int x) const
{
    return row > 0 && SidebarRows::isOverPinIcon(stateOf(rowItem(row), false), x, m_listExplorer->viewport()->width());
}

bool windowMain::listExplorer_CellPressed(int row, int x)
{
    if (row <= 0 || row > LastRowIndex() || !documentOf(rowItem(row)))
        return false;
    if (isOverPinIcon(row, x)) {
        pinFile(row);
        return true;
    }
    if (isOverCloseIcon(row, x)) {
        closeFile(row);
        return true;
    }
    return false;
}

void windowMain::listExplorer_ContextMenu(const QPoint &position)
{
    QTreeWidgetItem *item = m_listExplorer->itemAt(position);
    const int row = rowIndex(item);
    MarkdownFile *document = row >= 1 ? documentOf(item) : nullptr;
    if (!document)
        return;
    // An untitled document has no file to reveal or to open elsewhere.
    const bool hasFile = !document->path().isEmpty();
    const QList<Dialogs::MenuItem> items{
        {QStringLiteral("Open in New Window"), {}, hasFile},
        {QStringLiteral("-"), {}},
        {QStringLiteral("Show on Disk"), {}, hasFile},
        {QStringLiteral("-"), {}},
        {QStringLiteral("Close"), {}},
    };
    const std::optional<Dialogs::MenuItem> chosen = Dialogs::popUpMenu(items, this);
    if (!chosen || !holds(document))
        return;
    const QString file = document->path();
    const QString choice = chosen->text;
    if (choice == QLatin1String("Open in New Window")) {
        if (!document->IsPinned())
            closeFile(rowIndex(documentRow(document)));
        if (services().newWindow) {
            if (windowMain *window = services().newWindow(false))
                window->OpenDocument(file, true);
        }
    } else if (choice == QLatin1String("Show on Disk")) {
        Extensions::ShowOnDisk(file);
    } else if (choice == QLatin1String("Close")) {
        closeFile(rowIndex(documentRow(document)));
    }
}

QStringList windowMain::openableDrops(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (isOpenable(path))
            paths << path;
    }
    return paths;
}

void windowMain::dropFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        OpenDocument(path, true);
}

// ---- Pinned rows ----------------------------------------------------------------------------

void windowMain::loadPins()
{
    for (const QString &file : PinnedFiles::files())
        OpenDocument(file, false);
}

void windowMain::updatePinnedRows()
{
    MarkdownFile *shown = m_currentViewer;
    QList<QTreeWidgetItem *> pinned;
    {
        // The rows move; the shown document stays what it is.
        const QScopedValueRollback<bool> quiet(m_selecting, true);
        for (int index = m_listExplorer->topLevelItemCount() - 1; index >= 1; --index) {
            MarkdownFile *document = documentOf(m_listExplorer->topLevelItem(index));
            if (document && document->IsPinned()) {
                QTreeWidgetItem *item = m_listExplorer->topLevelItem(index);
                item->setExpanded(false);
                pinned << m_listExplorer->takeTopLevelItem(index);
            }
        }
        const QStringList saved = PinnedFiles::files();
        int at = 1;
        for (const QString &file : saved) {
            for (qsizetype i = 0; i < pinned.size(); ++i) {
                if (Paths::sameFile(documentOf(pinned.at(i))->path(), file)) {
                    m_listExplorer->insertTopLevelItem(at++, pinned.takeAt(i));
                    break;
                }
            }
        }
        // Pinned documents the saved list no longer names (edited elsewhere)
        // keep a row too.
        for (QTreeWidgetItem *item : std::as_const(pinned))
            m_listExplorer->insertTopLevelItem(at++, item);
    }
    if (QTreeWidgetItem *row = documentRow(shown)) {
        const QScopedValueRollback<bool> quiet(m_selecting, true);
        m_listExplorer->setCurrentItem(row);
    }
    m_listExplorer->viewport()->update();
}

void windowMain::pinFile(int row)
{
    MarkdownFile *document = documentOf(rowItem(row));
    if (!document || row <= 0)
        return;
    document->setIsPinned(!document->IsPinned());
    updatePinnedRows();
}

// ---- Closing ------------------------------------------------------------------------------

void windowMain::removeDocumentRow(QTreeWidgetItem *item)
{
    MarkdownFile *document = documentOf(item);
    {
        const QScopedValueRollback<bool> quiet(m_selecting, true);
        item->setExpanded(false);
        delete m_listExplorer->takeTopLevelItem(m_listExplorer->indexOfTopLevelItem(item));
    }
    if (!document)
        return;
    document->hide();
    // Its agent windows close with it.
    document->deleteLater();
}

void windowMain::closeFile(int row)
{
    QTreeWidgetItem *item = rowItem(row);
    MarkdownFile *document = row > 0 && item && !item->parent() ? documentOf(item) : nullptr;
    if (!document)
        return;
    QPointer<MarkdownFile> asked = document;
    if (document->IsEditable() && document->IsChanged() && !document->AskToSave())
        return;
    // The rows may have changed while the question was open.
    if (!asked || !(item = documentRow(asked)))
        return;
    row = rowIndex(item);
    if (SelectedRowIndex() == row)
        selectRow(row > 0 ? row - 1 : 0);
    removeDocumentRow(item);
}

void windowMain::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->ignore();
        return;
    }
    {
        const QScopedValueRollback<bool> closing(m_closing, true);
        for (const QPointer<MarkdownFile> &document : documents()) {
            // "Yes" with a cancelled or failed save keeps the window too.
            if (document && document->IsChanged() && !document->AskToSave()) {
                event->ignore();
                return;
            }
        }
    }
    m_timerFileCheck->stop();
    if (services().closing)
        services().closing(this);
    lsWindow::closeEvent(event);
    event->accept();
}

// ---- File-change watch ---------------------------------------------------------------------

void windowMain::timerFileCheck_Action()
{
    // The questions below are modal: ticks that fall due meanwhile start no
    // second pass, and a closing window is left alone.
    if (m_checkingFiles || m_closing)
        return;
    const QScopedValueRollback<bool> checking(m_checkingFiles, true);
    QList<QPointer<MarkdownFile>> watched;
    const QList<MarkdownFile *> all = documents();
    for (qsizetype index = 1; index < all.size(); ++index)
        watched << all.at(index);

    for (const QPointer<MarkdownFile> &document : std::as_const(watched)) {
        // A document closed while a question was open is gone.
        if (document && holds(document))
            checkFile(document);
    }
}

void windowMain::checkFile(MarkdownFile *document)
{
    using Action = MarkdownDocument::DiskAction;
    if (document->IsChanged())
        m_listExplorer->viewport()->update();
    MarkdownDocument *model = document->model();
    // The path is only looked at: a named pipe or a huge file put in the
    // document's place is never opened or read whole here.
    switch (MarkdownDocument::decide(model->diskChange(), model->hasEdits(), document->IsWriting())) {
    case Action::Nothing:
        break;
    case Action::Reload:
    case Action::Refuse:
        // A refused reading tells why, once for that version of the file.
        document->Reload();
        break;
    case Action::Ask:
        askToReload(document);
        break;
    case Action::TellGone:
        tellFileGone(document);
        break;
    }
}

void windowMain::askToReload(MarkdownFile *document)
{
    QPointer<MarkdownFile> asked = document;
    const QString file = document->path();
    const bool reload = ask(QStringLiteral("File Changed"),
                            QStringLiteral("The file \"%1\" has changed on disk, and it holds edits here.")
                                .arg(QFileInfo(file).fileName()),
                            QStringLiteral("Do you wish to reload the file from disk? The edits made here are then lost."),
                            QStringLiteral("Yes"), QStringLiteral("No"));
    if (!asked || !holds(asked) || asked->path() != file || asked->IsWriting())
        return;
    if (reload)
        asked->Reload();
    else
        asked->model()->declineDiskVersion();
}

void windowMain::tellFileGone(MarkdownFile *document)
{
    // Marked first: whatever happens while the message is open, closing the
    // document asks to save its text.
    document->model()->markGone();
    const QString file = document->path();
    Dialogs::Message message;
    message.icon = Dialogs::Icon::Caution;
    message.title = QStringLiteral("File Deleted");
    message.message = QStringLiteral("The file \"%1\" was deleted or moved away.").arg(QFileInfo(file).fileName());
    message.explanation = QStringLiteral("Its text stays open here as unsaved: save it to write the file \"%1\" again, "
                                         "or close it to let it go.")
                              .arg(file);
    Dialogs::showMessage(message, this);
}
