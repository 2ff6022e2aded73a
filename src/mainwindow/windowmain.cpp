#include "mainwindow/windowmain.h"

#include "document/markdownfile.h"
#include "document/openablefile.h"
#include "mainwindow/folderwalk.h"
#include "mainwindow/sidebarmodel.h"
#include "mainwindow/sidebarrows.h"
#include "platform/deferredcall.h"
#include "platform/dialogs.h"
#include "platform/extensions.h"
#include "platform/paths.h"
#include "preview/markdownviewer.h"
#include "svg/korvantifontawesome.h"
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/titlestrip.h"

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
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

// How long opening took, for the start-up benchmark (QT_LOGGING_RULES
// "marvolin.timing.info=true").
Q_LOGGING_CATEGORY(marvolinTiming, "marvolin.timing", QtWarningMsg)

namespace {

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

bool isMarkdownName(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("md"), Qt::CaseInsensitive) == 0;
}

// What OpenDocument does not ignore: a folder or a Markdown file.
bool isOpenable(const QString &path)
{
    return QFileInfo(path).isDir() || isMarkdownName(path);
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

// The list control: draws its own chevrons, lets presses on the pin and close
// icons act instead of selecting, and takes dropped files.
class SidebarList : public QTreeView
{
public:
    explicit SidebarList(windowMain *window)
        : QTreeView(window)
        , m_window(window)
    {
    }

protected:
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override
    {
        painter->fillRect(rect, sidebarColour());
        if (!index.data(SidebarModel::ExpandableRole).toBool())
            return;
        const QImage chevron = m_window->icon(isExpanded(index) ? QStringLiteral("chevronDown") : QStringLiteral("chevronRight"));
        const QRect widget(rect.right() + 1 - indentation(), rect.top(), indentation(), rect.height());
        painter->drawImage(widget.left() + (widget.width() - chevron.width()) / 2,
                           widget.top() + (widget.height() - chevron.height()) / 2, chevron);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        // A press below the rows keeps the selection.
        if (!index.isValid()) {
            event->accept();
            return;
        }
        if (event->button() == Qt::LeftButton && m_window->listExplorer_CellPressed(index, int(event->position().x()))) {
            event->accept();
            return;
        }
        QTreeView::mousePressEvent(event);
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

// Paints one row from what the model says of it: its icon, its text on the
// selection's light highlight, the unsaved-edits dot, and the pin and close
// icons of document rows.
class SidebarDelegate : public QStyledItemDelegate
{
public:
    SidebarDelegate(windowMain *window, QTreeView *list)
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
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) {
            painter->restore();
            return;
        }
        painter->translate(cell.topLeft());
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const auto pick = [&](const char *key) {
            return m_window->icon(QLatin1String(key) + (selected ? QStringLiteral("Selected") : QString()));
        };

        const SidebarRows::RowState state = SidebarModel::rowState(index);
        bool changed = false;
        QImage leading;
        switch (state.kind) {
        case SidebarRows::Kind::Home:
            leading = pick("home");
            break;
        case SidebarRows::Kind::Document:
            changed = index.data(SidebarModel::ChangedRole).toBool();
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
    QTreeView *m_list;
};

} // namespace

// ---- Construction ----------------------------------------------------------------

windowMain::windowMain(const Services &services, bool loadPins, QWidget *parent)
    : lsWindow(parent)
    , m_services(services)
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

    const TitleStrip strip = TitleStrip::make(m_frame, QStringLiteral("Marvolin"));
    m_rectTitlebar = strip.rectTitlebar;
    m_labelTitle = strip.labelTitle;

    buildList();
    layoutFrame();
}

windowMain::~windowMain() = default;

void windowMain::buildList()
{
    m_sidebar = new SidebarModel(SidebarModel::settingsPins(), this);
    m_listExplorer = new SidebarList(this);
    m_listExplorer->setParent(m_frame);
    m_listExplorer->setObjectName(QStringLiteral("listExplorer"));
    m_listExplorer->setModel(m_sidebar);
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
    connect(m_listExplorer->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &windowMain::listExplorer_SelectionChanged);
    connect(m_listExplorer, &QTreeView::collapsed, this, &windowMain::listExplorer_RowCollapsed);
    connect(m_listExplorer, &QWidget::customContextMenuRequested, this, &windowMain::listExplorer_ContextMenu);
}

QTreeView *windowMain::listExplorer() const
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
    if (event->type() == QEvent::WindowActivate)
        Q_EMIT Activated();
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
    TitleStrip{m_rectTitlebar, m_labelTitle}.place(sidebarWidth, width - sidebarWidth);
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
    MarkdownFile::Options options{.showDiffs = m_services.showDiffs, .defaultView = m_services.defaultView(), .agentWindows = m_services.agentWindows};
    // This window's documents first, so that a refusal names the row here.
    options.documentHolding = [this](const QString &path, const MarkdownFile *asking) {
        MarkdownFile *holder = documentHolding(path, asking);
        return (holder || !m_services.documentHolding) ? holder : m_services.documentHolding(path, asking);
    };
    auto *document = new MarkdownFile(nativePath, editable, m_frame, options);
    document->hide();
    if (examined)
        document->setOpenedFile(*examined);
    if (editable)
        bindDocument(document);
    connect(document->viewer(), &MarkdownViewer::DocumentLinkPressed, this, [this](const QString &path, bool newWindow) {
        // A link to a picture beside the document opens nothing, however it
        // was followed: no new window stays empty for it.
        if (isOpenable(path))
            Q_EMIT DocumentLinkFollowed(path, newWindow);
    });
    connect(document->viewer(), &MarkdownViewer::RecentLinkPressed, this, &windowMain::RecentLinkFollowed);
    placeContainer(document);
    // Embedded, the document opens: it lays out its view and reads its file,
    // also while it stays hidden.
    document->ensurePolished();
    return document;
}

void windowMain::bindDocument(MarkdownFile *document)
{
    connect(document, &MarkdownFile::HeadingsAvailable, this,
            [this, document](const QJsonArray &tree) { onDocumentHeadingsAvailable(document, tree); });
    connect(document, &MarkdownFile::Saved, this, [this, document]() { onDocumentSaved(document); });
    connect(document, &MarkdownFile::AgentWindowRequested, this, &windowMain::AgentWindowRequested);
    // The row keeps the document's name and changed state; it learns of
    // them here, and never asks while it is painted.
    MarkdownDocument *model = document->model();
    connect(model, &MarkdownDocument::modifiedChanged, this, [this, document]() { m_sidebar->documentModifiedChanged(document); });
    connect(model, &MarkdownDocument::pathChanged, this, [this, document]() { m_sidebar->documentRenamed(document); });
}

void windowMain::buildHome()
{
    const QString home = m_services.homeFile ? m_services.homeFile() : QString();
    m_sidebar->setHome(makeDocument(home, false));
    selectRow(0);
}

void windowMain::ReloadHome()
{
    MarkdownFile *home = documents().value(0);
    if (!home)
        return;
    const QString file = m_services.homeFile ? m_services.homeFile() : QString();
    if (home->path() == file) {
        home->Reload();
        return;
    }
    // The Home document moved (its folder had to be made anew elsewhere).
    MarkdownFile *replacement = makeDocument(file, false);
    m_sidebar->setHome(replacement);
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
    m_sidebar->documentOpened(document);
    selectIndex(m_sidebar->indexOf(document));
}

MarkdownFile *windowMain::documentHolding(const QString &nativePath, const MarkdownFile *except) const
{
    for (MarkdownFile *document : documents()) {
        if (document != except && Paths::leadToSameFile(document->path(), nativePath))
            return document;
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
    if (MarkdownFile *open = documentHolding(path)) {
        selectIndex(m_sidebar->indexOf(open));
        Q_EMIT RecentFileUsed(open->path());
        return;
    }
    const OpenableFile::Result examined = OpenableFile::examine(path);
    if (examined.verdict != OpenableFile::Verdict::Open)
        tellOpening(examined, path);
    if (!OpenableFile::opens(examined.verdict))
        return;

    MarkdownFile *document = makeDocument(path, true, &examined);
    m_sidebar->documentOpened(document);
    Q_EMIT RecentFileUsed(path);
    if (show)
        selectIndex(m_sidebar->indexOf(document));
}

void windowMain::tellOpening(const OpenableFile::Result &examined, const QString &path)
{
    if (!m_pinsOpening) {
        Dialogs::showMessage(OpenableFile::message(examined, path), this);
        return;
    }
    if (examined.verdict == OpenableFile::Verdict::Missing)
        m_pinsOpening->missing << path;
    else
        m_pinsOpening->messages << OpenableFile::message(examined, path);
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

// Calls `visit` with each row the list shows, in order, until it returns true:
// a row's heading rows follow it while it is expanded.
bool visitShownRows(const QTreeView *list, const QModelIndex &parent, const std::function<bool(const QModelIndex &)> &visit)
{
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (visit(index) || (list->isExpanded(index) && visitShownRows(list, index, visit)))
            return true;
    }
    return false;
}

} // namespace

int windowMain::LastRowIndex() const
{
    int count = 0;
    visitShownRows(m_listExplorer, {}, [&count](const QModelIndex &) {
        ++count;
        return false;
    });
    return count - 1;
}

QModelIndex windowMain::rowAt(int row) const
{
    QModelIndex found;
    if (row >= 0) {
        visitShownRows(m_listExplorer, {}, [&](const QModelIndex &index) {
            found = index;
            return row-- == 0;
        });
    }
    return row < 0 ? found : QModelIndex();
}

int windowMain::rowOf(const QModelIndex &index) const
{
    int row = -1;
    const bool shown = index.isValid() && visitShownRows(m_listExplorer, {}, [&](const QModelIndex &visited) {
        ++row;
        return visited == index;
    });
    return shown ? row : -1;
}

MarkdownFile *windowMain::documentAt(const QModelIndex &index) const
{
    return dynamic_cast<MarkdownFile *>(m_sidebar->documentOf(index));
}

MarkdownFile *windowMain::documentRowAt(const QModelIndex &index) const
{
    return SidebarModel::rowState(index).kind == SidebarRows::Kind::Document ? documentAt(index) : nullptr;
}

MarkdownFile *windowMain::getViewerFor(int row) const
{
    return documentAt(rowAt(row));
}

QList<MarkdownFile *> windowMain::documents() const
{
    QList<MarkdownFile *> found;
    for (DocumentInterface *document : m_sidebar->documents()) {
        if (auto *file = dynamic_cast<MarkdownFile *>(document))
            found << file;
    }
    return found;
}

bool windowMain::holds(const MarkdownFile *document) const
{
    return document && m_sidebar->indexOf(document).isValid();
}

QModelIndex windowMain::selectedIndex() const
{
    return m_listExplorer->selectionModel()->selectedIndexes().value(0);
}

int windowMain::SelectedRowIndex() const
{
    return rowOf(selectedIndex());
}

void windowMain::selectRow(int row)
{
    selectIndex(rowAt(row));
}

void windowMain::selectIndex(const QModelIndex &index)
{
    const QModelIndex row = index.isValid() ? index : m_sidebar->index(0, 0);
    if (!row.isValid())
        return;
    if (selectedIndex() == row && m_listExplorer->currentIndex() == row) {
        // Selecting the selected row again runs the selection handling too.
        listExplorer_SelectionChanged();
        return;
    }
    m_listExplorer->setCurrentIndex(row);
}

// ---- Selection and title ---------------------------------------------------------------

void windowMain::listExplorer_SelectionChanged()
{
    if (m_selecting)
        return;
    const QModelIndex index = selectedIndex();
    if (!index.isValid()) {
        if (m_sidebar->rowCount() > 0)
            m_listExplorer->setCurrentIndex(m_sidebar->index(0, 0));
        return;
    }
    MarkdownFile *shown = documentAt(index);
    if (shown && SidebarModel::rowState(index).kind == SidebarRows::Kind::Heading)
        shown->ScrollTo(index.data(SidebarModel::CellTagRole).toJsonObject());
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
    const auto isHome = [this, &path]() {
        for (const auto &home : {m_services.homeFile, m_services.homeTemplate}) {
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

void windowMain::listExplorer_RowCollapsed(const QModelIndex &index)
{
    // A collapsed row forgets what was open beneath it: expanding it again
    // lists one level of headings, as the first time.
    {
        const QSignalBlocker quiet(m_listExplorer);
        const std::function<void(const QModelIndex &)> collapseBelow = [&](const QModelIndex &parent) {
            for (int row = 0; row < m_sidebar->rowCount(parent); ++row) {
                const QModelIndex child = m_sidebar->index(row, 0, parent);
                collapseBelow(child);
                m_listExplorer->collapse(child);
            }
        };
        collapseBelow(index);
    }
    // A heading row that was selected hands the selection to the row.
    for (QModelIndex up = selectedIndex().parent(); up.isValid(); up = up.parent()) {
        if (up == index) {
            m_listExplorer->setCurrentIndex(index);
            return;
        }
    }
}

void windowMain::onDocumentHeadingsAvailable(MarkdownFile *document, const QJsonArray &headings)
{
    const QModelIndex row = m_sidebar->indexOf(document);
    if (!row.isValid() || !m_sidebar->headingsDiffer(document, headings))
        return;
    if (!row.data(SidebarModel::CellTagRole).isValid())
        qCInfo(marvolinTiming, "outline filled: %lld headings", static_cast<long long>(headings.size()));
    // New headings show at the next expansion: an expanded row collapses
    // first, while its heading rows still stand.
    m_listExplorer->collapse(row);
    m_sidebar->setHeadings(document, headings);
}

// ---- Document events ----------------------------------------------------------------------

void windowMain::onDocumentSaved(MarkdownFile *document)
{
    // A first save or a Save As names the document anew: the row followed
    // the path, and the title follows when the document is shown.
    if (document == m_currentViewer)
        setCurrentViewer(document);
    Q_EMIT RecentFileUsed(document->path());
}

// ---- Pointer, context menu, drops ------------------------------------------------------

bool windowMain::overCloseIcon(const QModelIndex &index, int x) const
{
    return SidebarRows::isOverCloseIcon(SidebarModel::rowState(index), x, m_listExplorer->viewport()->width());
}

bool windowMain::overPinIcon(const QModelIndex &index, int x) const
{
    return SidebarRows::isOverPinIcon(SidebarModel::rowState(index), x, m_listExplorer->viewport()->width());
}

bool windowMain::isOverCloseIcon(int row, int x) const
{
    return row > 0 && overCloseIcon(rowAt(row), x);
}

bool windowMain::isOverPinIcon(int row, int x) const
{
    return row > 0 && overPinIcon(rowAt(row), x);
}

bool windowMain::listExplorer_CellPressed(const QModelIndex &index, int x)
{
    MarkdownFile *document = documentRowAt(index);
    if (!document)
        return false;
    if (overPinIcon(index, x)) {
        pinDocument(document);
        return true;
    }
    if (overCloseIcon(index, x)) {
        closeDocument(document);
        return true;
    }
    return false;
}

void windowMain::listExplorer_ContextMenu(const QPoint &position)
{
    const QModelIndex index = m_listExplorer->indexAt(position);
    MarkdownFile *document = documentRowAt(index);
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
        if (!m_sidebar->isPinned(document))
            closeDocument(document);
        Q_EMIT OpenInNewWindowRequested(file);
    } else if (choice == QLatin1String("Show on Disk")) {
        Extensions::ShowOnDisk(file);
    } else if (choice == QLatin1String("Close")) {
        closeDocument(document);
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
    m_sidebar->refreshPins();
    PinsOpening found;
    {
        const QScopedValueRollback<PinsOpening *> opening(m_pinsOpening, &found);
        for (const QString &file : m_sidebar->pinnedFiles())
            OpenDocument(file, false);
    }
    if (found.missing.isEmpty() && found.messages.isEmpty())
        return;
    // The pins open while the window opens: a message then would stand
    // alone on the screen before the window, at every start. It waits until
    // the window shows.
    deferCall(this, 0, [this, found]() {
        for (const Dialogs::Message &message : found.messages)
            Dialogs::showMessage(message, this);
        if (!found.missing.isEmpty())
            Q_EMIT PinnedFilesMissing(found.missing);
    });
}

void windowMain::updatePinnedRows()
{
    MarkdownFile *shown = m_currentViewer;
    {
        // The rows move; the shown document stays what it is.
        const QScopedValueRollback<bool> quiet(m_selecting, true);
        m_sidebar->refreshPins();
        for (MarkdownFile *document : documents()) {
            if (m_sidebar->isPinned(document))
                m_listExplorer->collapse(m_sidebar->indexOf(document));
        }
        m_sidebar->movePinnedFirst();
    }
    const QModelIndex row = m_sidebar->indexOf(shown);
    if (row.isValid()) {
        const QScopedValueRollback<bool> quiet(m_selecting, true);
        m_listExplorer->setCurrentIndex(row);
    }
}

void windowMain::refreshPins()
{
    m_sidebar->refreshPins();
}

void windowMain::pinFile(int row)
{
    if (MarkdownFile *document = documentRowAt(rowAt(row)))
        pinDocument(document);
}

void windowMain::pinDocument(MarkdownFile *document)
{
    m_sidebar->setPinned(document, !m_sidebar->isPinned(document));
    updatePinnedRows();
    Q_EMIT PinsChanged();
}

// ---- Closing ------------------------------------------------------------------------------

void windowMain::removeDocumentRow(MarkdownFile *document)
{
    {
        const QScopedValueRollback<bool> quiet(m_selecting, true);
        m_listExplorer->collapse(m_sidebar->indexOf(document));
        m_sidebar->documentClosed(document);
    }
    document->hide();
    // Its agent windows close with it.
    document->deleteLater();
}

void windowMain::closeFile(int row)
{
    closeDocument(documentRowAt(rowAt(row)));
}

void windowMain::closeDocument(MarkdownFile *document)
{
    if (!document)
        return;
    QPointer<MarkdownFile> asked = document;
    // A key typed just before the close counts.
    document->SettleEdits();
    if (!asked)
        return;
    if (document->IsEditable() && document->IsChanged() && !document->AskToSave())
        return;
    // The rows may have changed while the question was open.
    if (!asked || !holds(asked))
        return;
    const QModelIndex index = m_sidebar->indexOf(asked);
    if (selectedIndex() == index)
        selectRow(rowOf(index) - 1);
    removeDocumentRow(asked);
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
            if (document)
                document->SettleEdits();
            // "Yes" with a cancelled or failed save keeps the window too.
            if (document && document->IsChanged() && !document->AskToSave()) {
                event->ignore();
                return;
            }
        }
    }
    m_timerFileCheck->stop();
    Q_EMIT Closing();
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
