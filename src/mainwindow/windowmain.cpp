/*
 * The window builds its controls in the constructor, but documents, icons and the file-check timer
 * wait for Opening. Files from the pins, drops and folders come together in OpenDocument, which
 * finds the document already holding the file or makes one and adds its row. What is shown follows
 * from the selection: selectIndex moves it, listExplorer_SelectionChanged reacts, and
 * setCurrentViewer records the document and sets the titles. Code that moves or removes rows sets
 * m_selecting so that the reaction stays quiet, and m_closing holds off a second close and the
 * file check while save questions are asked.
 */
#include "mainwindow/windowmain.h"

#include "document/markdownfile.h"
#include "document/openablefile.h"
#include "mainwindow/filechangewatch.h"
#include "mainwindow/folderwalk.h"
#include "mainwindow/openablepaths.h"
#include "mainwindow/pinsopening.h"
#include "mainwindow/sidebardocuments.h"
#include "mainwindow/sidebarlook.h"
#include "mainwindow/sidebarmodel.h"
#include "mainwindow/sidebarrows.h"
#include "mainwindow/sidebarview.h"
#include "platform/deferredcall.h"
#include "platform/dialogs.h"
#include "platform/extensions.h"
#include "platform/paths.h"
#include "platform/typingpause.h"
#include "preview/markdownviewer.h"
#include "ui/foundation/titlestrip.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int sidebarWidth = 200;
// This places the list and the corner above it, but it is not passed to TitleStrip::place.
// Documents start below the strip's own height, so list and document line up at the top only while
// the strip is also 34 high.
constexpr int titleHeight = 34;

// A plain child widget does not fill its background by itself, so setting the palette colour alone
// would show nothing; autoFillBackground makes Qt paint it.
void painted(QWidget *widget, const QColor &fill)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, fill);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

// ---- Construction ----------------------------------------------------------------

windowMain::windowMain(const Services &services, bool loadPins, QWidget *parent)
    : lsWindow(parent)
    , m_services(services)
    , loadPinnedFiles(loadPins)
{
    // An accepted close deletes the window, so it has to be created on the heap and must not be
    // used after it has closed.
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
    // As the layout's menu bar it takes its height outside the layout's items, so the coordinates
    // inside m_frame begin below it wherever it is shown in the window.
    layout->setMenuBar(m_menuBar);
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    layout->addWidget(m_frame);
    m_frame->installEventFilter(this);
    // A Markdown file or folder dropped anywhere on the window opens: the
    // parts that take no drops leave them to the window, and the pages that
    // take drops of their own are passed by (eventFilter).
    setAcceptDrops(true);
    // A filter on the application sees the events of every widget in the program, other windows
    // included; takesDrag therefore checks first that the target belongs to this window.
    qApp->installEventFilter(this);
    // The questions the program raises by itself wait for a pause in the
    // typing.
    TypingPause::watch();

    m_rectSidebar = new QWidget(m_frame);
    m_rectSidebar->setObjectName(QStringLiteral("rectSidebar"));
    painted(m_rectSidebar, SidebarLook::background());

    m_timerFileCheck = new QTimer(this);
    m_timerFileCheck->setObjectName(QStringLiteral("timerFileCheck"));
    // One pass a second. The timer is only set up here; Opening starts it and closeEvent stops it.
    m_timerFileCheck->setInterval(1000);
    connect(m_timerFileCheck, &QTimer::timeout, this, &windowMain::timerFileCheck_Action);
    // The program writes the Home document itself: a change or loss of it is
    // nothing to reload or tell.
    m_watch = std::make_unique<FileChangeWatch>(FileChangeWatch::Host{
        .documents = [this]() { return documents().mid(1); },
        .holds = [this](const MarkdownFile *document) { return m_rows->holds(document); },
    });

    const TitleStrip strip = TitleStrip::make(m_frame, QStringLiteral("Marvolin"));
    m_rectTitlebar = strip.rectTitlebar;
    m_labelTitle = strip.labelTitle;

    // The list and m_rows must exist before layoutFrame runs, which places the list and asks
    // m_rows for the documents.
    buildList();
    layoutFrame();
}

// The destructor is defined here and not in the header because m_watch is a unique_ptr to a type
// the header only declares; deleting it needs the full type.
windowMain::~windowMain() = default;

void windowMain::buildList()
{
    m_sidebar = new SidebarModel(SidebarModel::settingsPins(), this);
    // The icons are made when the window opens; rows painted before show none.
    m_listExplorer = new SidebarView([this](const QString &name) { return icon(name); }, m_frame);
    m_listExplorer->setObjectName(QStringLiteral("listExplorer"));
    m_listExplorer->setModel(m_sidebar);
    m_rows = new SidebarDocuments(m_sidebar, m_listExplorer, this);
    connect(m_listExplorer, &SidebarView::rowSelected, this, &windowMain::listExplorer_SelectionChanged);
    // Row signals are turned into a document at once: the actions behind them move or remove rows,
    // after which a row's place no longer says which document was meant.
    connect(m_listExplorer, &SidebarView::pinPressed, this,
            [this](const QModelIndex &row) { pinDocument(m_rows->documentRowAt(row)); });
    connect(m_listExplorer, &SidebarView::closePressed, this,
            [this](const QModelIndex &row) { closeDocument(m_rows->documentRowAt(row)); });
    connect(m_listExplorer, &SidebarView::contextMenuWanted, this, &windowMain::listExplorer_ContextMenu);
    connect(m_listExplorer, &SidebarView::filesDropped, this, &windowMain::openDropped);
}

QTreeView *windowMain::listExplorer() const
{
    return m_listExplorer;
}

// The order matters: Home has to be in the model before the pins open, since it is row 0 and the
// document shown meanwhile. The pinned rows are sorted once, after all have opened, and the watch
// starts last.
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
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_frame)
            layoutFrame();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        // The application filter also sees objects that are not widgets, so the type is tested
        // before the cast. Returning true keeps the event from the widget beneath, which would
        // otherwise handle the drag itself.
        if (watched->isWidgetType() && takesDrag(static_cast<QWidget *>(watched), event))
            return true;
        break;
    default:
        break;
    }
    return lsWindow::eventFilter(watched, event);
}

bool windowMain::takesDrag(QWidget *target, QEvent *event)
{
    // The sidebar answers its own drags.
    if (target->window() != this || m_listExplorer->isAncestorOf(target) || target == m_listExplorer)
        return false;
    // A leave event carries no drag data and is not a QDropEvent, so it must be dealt with before
    // the cast below. Whether it is swallowed depends on the remembered target: a widget that was
    // kept from seeing the drag enter should not see it leave.
    if (event->type() == QEvent::DragLeave) {
        const bool taken = m_dragTarget == target;
        m_dragTarget = nullptr;
        return taken;
    }
    // A page (the Home document, a preview, the editor) would take a file as
    // a drop of its own and open nothing; what a drag holds that is not a
    // local file (text, pictures from the web) is the page's.
    auto *drop = static_cast<QDropEvent *>(event);
    const QStringList paths = OpenablePaths::fromDrag(drop->mimeData());
    if (paths.isEmpty())
        return false;
    // Enter and move events need accepting as well as the drop, because Qt delivers no drop to a
    // widget that refused the drag.
    drop->acceptProposedAction();
    // A drop ends the drag without a leave event, so the target is forgotten here.
    m_dragTarget = event->type() == QEvent::Drop ? nullptr : target;
    if (event->type() == QEvent::Drop)
        openDropped(paths);
    return true;
}

void windowMain::openDropped(const QStringList &paths)
{
    for (const QString &path : paths)
        OpenDocument(path, true);
}

// In a frame of 900 by 600 the corner is 200 by 34, the title strip starts at x 200 and is 700
// wide, and the list starts at y 34 and is 566 high. The documents come last because
// placeContainer reads the geometry just given to the list and the strip.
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

// Hidden documents are placed too, so showing one later needs no new layout.
void windowMain::placeContainer(MarkdownFile *document)
{
    const int left = m_listExplorer->x() + m_listExplorer->width();
    const int top = m_rectTitlebar->y() + m_rectTitlebar->height();
    document->setGeometry(left, top, m_frame->width() - left, m_frame->height() - top);
}

void windowMain::buildIcons()
{
    m_icons = SidebarLook::icons();
}

// ---- Documents and rows ------------------------------------------------------------

MarkdownFile *windowMain::makeDocument(const QString &nativePath, bool editable, const OpenableFile::Result *examined)
{
    // defaultView is called without a test, so a caller that replaces the default must supply a
    // callable function; homeFile and documentHolding may be left empty.
    MarkdownFile::Options options{.showDiffs = m_services.showDiffs, .defaultView = m_services.defaultView(), .agentWindows = m_services.agentWindows};
    // This window's documents first, so that a refusal names the row here.
    options.documentHolding = [this](const QString &path, const MarkdownFile *asking) {
        MarkdownFile *holder = documentHolding(path, asking);
        return (holder || !m_services.documentHolding) ? holder : m_services.documentHolding(path, asking);
    };
    // The frame is the parent and owns the document; removing one earlier goes through
    // deleteLater.
    auto *document = new MarkdownFile(nativePath, editable, m_frame, options);
    document->hide();
    if (examined)
        document->setOpenedFile(*examined);
    // Only editable documents are followed and report saves. The Home document is made with
    // editable false, so it sends no RecentFileUsed through onDocumentSaved.
    if (editable)
        bindDocument(document);
    connect(document->viewer(), &MarkdownViewer::DocumentLinkPressed, this, [this](const QString &path, bool newWindow) {
        // A link to a picture beside the document opens nothing, however it
        // was followed: no new window stays empty for it.
        if (OpenablePaths::isOpenable(path))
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
    m_rows->follow(document);
    connect(document, &MarkdownFile::Saved, this, [this, document]() { onDocumentSaved(document); });
    connect(document, &MarkdownFile::AgentWindowRequested, this, &windowMain::AgentWindowRequested);
}

void windowMain::buildHome()
{
    const QString home = m_services.homeFile ? m_services.homeFile() : QString();
    m_sidebar->setHome(makeDocument(home, false));
    // Selecting the row runs the selection handler, which shows the Home document and gives
    // m_currentViewer its first value.
    selectRow(0);
}

void windowMain::ReloadHome()
{
    MarkdownFile *home = documents().value(0);
    if (!home)
        return;
    const QString file = m_services.homeFile ? m_services.homeFile() : QString();
    // The same path means the document can stay and read its file again; only a changed path needs
    // a new document in the Home row.
    if (home->path() == file) {
        home->Reload();
        return;
    }
    // The Home document moved (its folder had to be made anew elsewhere).
    MarkdownFile *replacement = makeDocument(file, false);
    m_sidebar->setHome(replacement);
    if (m_currentViewer == home) {
        // Set directly, without setCurrentViewer: the Home document is not named in the title, so
        // the title stays right when one Home document takes the place of another.
        m_currentViewer = replacement;
        replacement->show();
    }
    home->hide();
    // The old document is deleted only after the model and m_currentViewer point at the new one,
    // and not before control returns to the event loop.
    home->deleteLater();
}

void windowMain::NewDocument()
{
    MarkdownFile *document = makeDocument(QString(), true);
    m_sidebar->documentOpened(document);
    // The index exists only once documentOpened has added the row; selecting it is what shows the
    // document.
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

// The checks run from cheap to costly: an empty path, a folder, the name, a document that already
// holds the file, and only then the file's contents. RecentFileUsed goes out both for a new
// document and for one found open, but not for a refused file.
void windowMain::OpenDocument(const QString &nativePath, bool show)
{
    const QString path = nativePath.isEmpty() ? QString() : QFileInfo(nativePath).absoluteFilePath();
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // A folder whose own name counts as Markdown is not walked; it goes on to the examination like
    // a file. OpenFolder hands its finds back here, and this test keeps those with Markdown names
    // from starting another walk.
    if (info.isDir() && !OpenablePaths::isMarkdownName(path)) {
        OpenFolder(path);
        return;
    }
    if (!OpenablePaths::isMarkdownName(path)) {
        tellNotOpened(path);
        return;
    }
    // One file is one document, in every window: the window that holds it
    // shows it.
    MarkdownFile *open = documentHolding(path);
    if (!open && m_services.documentHolding)
        open = m_services.documentHolding(path, nullptr);
    if (open) {
        auto *holder = qobject_cast<windowMain *>(open->window());
        if (holder == this && !show)
            selectIndex(m_sidebar->indexOf(open));
        else if (holder && show)
            holder->showDocument(open);
        // The holder's path is reported, not the one asked for: the two can differ when the file
        // was reached through a link, and one file should not be listed under two names.
        Q_EMIT RecentFileUsed(open->path());
        return;
    }
    const OpenableFile::Result examined = OpenableFile::examine(path);
    // A verdict other than Open is not always a refusal: some call for a message and still open,
    // which is why opens() is asked separately below.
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

// m_pinsOpening is set only while loadPins runs. Messages are then gathered for later, so that
// start-up is not held up by a dialog for each pinned file.
void windowMain::tellOpening(const OpenableFile::Result &examined, const QString &path)
{
    if (m_pinsOpening)
        m_pinsOpening->add(examined, path);
    else
        Dialogs::showMessage(OpenableFile::message(examined, path), this);
}

void windowMain::tellNotOpened(const QString &path)
{
    m_notOpened << path;
    // Only the first name schedules the note; later ones join the list. With three files dropped
    // at once the sizes are 1, 2 and 3, and one note names all three. Taking the list with
    // std::exchange empties it, so the next refused file schedules a new note.
    if (m_notOpened.size() > 1)
        return;
    // The user handed it over (a later launch hands its file over while this
    // window may lie behind another): the window comes to the front, as for a
    // file it opens, and the note waits for a pause in the user's typing.
    deferCall(this, 0, [this]() {
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
        Dialogs::showUnasked(OpenablePaths::notOpened(std::exchange(m_notOpened, {})), this);
    });
}

void windowMain::OpenFolder(const QString &folder)
{
    const QString index = FolderWalk::indexFile(folder);
    if (!index.isEmpty()) {
        OpenDocument(index, true);
        return;
    }
    // No value means the walk gave no result and nothing opens, which differs from an empty list,
    // where the loop below simply has nothing to do.
    const std::optional<QStringList> found = FolderWalk::collectWhileShowingProgress(folder, this);
    if (!found)
        return;
    const QStringList &files = *found;
    // Ten files open without a question; eleven ask first.
    if (files.size() > 10
        && !ask(QStringLiteral("Loading Multiple Files"), QStringLiteral("Found %1 files to load.").arg(files.size()),
                QStringLiteral("This may take some time to complete. Do you wish to continue?"), QStringLiteral("Yes"),
                QStringLiteral("No")))
        return;
    // Each file is opened with show set, so the last one opened is the one left showing.
    for (const QString &file : files) {
        if (OpenablePaths::isMarkdownName(file))
            OpenDocument(file, true);
    }
}

// Any answer but the action button counts as no, a dismissed dialog included.
bool windowMain::ask(const QString &title, const QString &message, const QString &explanation, const QString &yes,
                     const QString &no)
{
    return Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Caution, title, message, explanation,
                                                 {.action = yes, .cancel = no}),
                                this)
           == Dialogs::Button::Action;
}

void windowMain::showDocument(MarkdownFile *document)
{
    selectIndex(m_sidebar->indexOf(document));
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// ---- Rows -----------------------------------------------------------------------------

int windowMain::LastRowIndex() const
{
    return m_listExplorer->lastRow();
}

QModelIndex windowMain::rowAt(int row) const
{
    return m_listExplorer->rowAt(row);
}

int windowMain::rowOf(const QModelIndex &index) const
{
    return m_listExplorer->rowOf(index);
}

MarkdownFile *windowMain::getViewerFor(int row) const
{
    return m_rows->documentAt(rowAt(row));
}

QList<MarkdownFile *> windowMain::documents() const
{
    return m_rows->documents();
}

int windowMain::SelectedRowIndex() const
{
    return rowOf(m_listExplorer->selectedIndex());
}

void windowMain::selectRow(int row)
{
    selectIndex(rowAt(row));
}

// An invalid index, such as one from a row number past the end, falls back to the Home row. With
// no Home row in the model yet, nothing is selected.
void windowMain::selectIndex(const QModelIndex &index)
{
    const QModelIndex row = index.isValid() ? index : m_sidebar->index(0, 0);
    if (!row.isValid())
        return;
    // Qt reports no selection change for a row that is already selected and current, so the
    // handler has to be called directly. Both are compared because the current row and the
    // selected row can differ.
    if (m_listExplorer->selectedIndex() == row && m_listExplorer->currentIndex() == row) {
        // Selecting the selected row again runs the selection handling too.
        listExplorer_SelectionChanged();
        return;
    }
    m_listExplorer->setCurrentIndex(row);
}

// ---- Selection and title ---------------------------------------------------------------

void windowMain::listExplorer_SelectionChanged()
{
    // Rows are being moved or removed, and the selection passes through states nobody chose;
    // reacting would switch the shown document.
    if (m_selecting)
        return;
    const QModelIndex index = m_listExplorer->selectedIndex();
    // The list is not left without a selection while it has rows. Selecting the Home row raises
    // rowSelected, which runs this handler again with a valid index.
    if (!index.isValid()) {
        if (m_sidebar->rowCount() > 0)
            m_listExplorer->setCurrentIndex(m_sidebar->index(0, 0));
        return;
    }
    MarkdownFile *shown = m_rows->documentAt(index);
    // This comes before the test for the document already shown, so that choosing another heading
    // of the same document still scrolls it.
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
        // Either function may be empty and is then skipped. The template counts as Home too, so
        // its path does not appear in the title.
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
    // The window title carries the full path and only the label a shortened one. With a label 700
    // wide, the path gets at most 500.
    m_labelTitle->setText(QStringLiteral("Marvolin - [%1]").arg(shortenToWidth(path, m_labelTitle->width() - 200)));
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

// ---- Pointer and context menu -----------------------------------------------------------

bool windowMain::isOverCloseIcon(int row, int x) const
{
    // Row 0 is Home and -1 stands for no row; neither has icons, so both are turned away before
    // the list is asked.
    return row > 0 && m_listExplorer->isOverCloseIcon(rowAt(row), x);
}

bool windowMain::isOverPinIcon(int row, int x) const
{
    return row > 0 && m_listExplorer->isOverPinIcon(rowAt(row), x);
}

void windowMain::listExplorer_ContextMenu(const QModelIndex &index)
{
    MarkdownFile *document = m_rows->documentRowAt(index);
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
    // The menu runs while the rest of the program goes on, so the document may be gone by the time
    // an item is chosen. Its pointer is only looked up in the rows before anything is called on
    // it.
    if (!chosen || !m_rows->holds(document))
        return;
    // The path is copied before closeDocument, which gives the document up for deletion.
    const QString file = document->path();
    // The choice is recognised by its text, so a label changed in the list above must change in
    // the matching branch too.
    const QString choice = chosen->text;
    if (choice == QLatin1String("Open in New Window")) {
        // The document moves, pinned or not, so that its file stays one
        // document; a Cancel of its save question cancels the command.
        if (closeDocument(document))
            Q_EMIT OpenInNewWindowRequested(file);
    } else if (choice == QLatin1String("Show on Disk")) {
        Extensions::ShowOnDisk(file);
    } else if (choice == QLatin1String("Close")) {
        closeDocument(document);
    }
}

// ---- Pinned rows ----------------------------------------------------------------------------

void windowMain::loadPins()
{
    m_sidebar->refreshPins();
    PinsOpening found;
    {
        // The inner block ends the gathering before the results are told; files opened after it
        // show their messages directly again.
        const QScopedValueRollback<PinsOpening *> opening(m_pinsOpening, &found);
        // With show false a newly opened document gets its row but is not selected, so the Home
        // document stays in view while the pins load.
        for (const QString &file : m_sidebar->pinnedFiles())
            OpenDocument(file, false);
    }
    found.tellOnceShown(this, [this](const QStringList &missing) { Q_EMIT PinnedFilesMissing(missing); });
}

void windowMain::updatePinnedRows()
{
    MarkdownFile *shown = m_currentViewer;
    {
        // The rows move; the shown document stays what it is.
        const QScopedValueRollback<bool> quiet(m_selecting, true);
        m_rows->movePinnedFirst();
    }
    // The selection is put back on the shown document's own row. If one of its headings was
    // selected, the document row is selected instead, and nothing scrolls because the handler is
    // quiet.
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
    pinDocument(m_rows->documentRowAt(rowAt(row)));
}

void windowMain::pinDocument(MarkdownFile *document)
{
    if (!document)
        return;
    // Pinning toggles: a pinned document is unpinned and the other way round. The rows are in
    // their new order before PinsChanged tells the program.
    m_sidebar->setPinned(document, !m_sidebar->isPinned(document));
    updatePinnedRows();
    Q_EMIT PinsChanged();
}

// ---- Closing ------------------------------------------------------------------------------

void windowMain::removeDocumentRow(MarkdownFile *document)
{
    {
        // Taking the row out can make the view move its selection by itself; that must not choose
        // which document is shown.
        const QScopedValueRollback<bool> quiet(m_selecting, true);
        m_rows->remove(document);
    }
    document->hide();
    // Its agent windows close with it.
    document->deleteLater();
}

void windowMain::closeFile(int row)
{
    closeDocument(m_rows->documentRowAt(rowAt(row)));
}

bool windowMain::closeDocument(MarkdownFile *document)
{
    if (!document)
        return false;
    // MayClose can put a question to the user, and events run while it is open. The guarded
    // pointer turns null if the document is deleted meanwhile, so it is tested before the rows are
    // searched.
    QPointer<MarkdownFile> asked = document;
    // The rows may have changed while the question was open.
    if (!document->MayClose() || !asked || !m_rows->holds(asked))
        return false;
    const QModelIndex index = m_sidebar->indexOf(asked);
    // Another row is selected before this one goes. The row above can be a heading: with Home on
    // 0, A on 1, its headings on 2 and 3 and B on 4, closing B selects row 3, which shows A
    // scrolled to its second heading.
    if (m_listExplorer->selectedIndex() == index)
        selectRow(rowOf(index) - 1);
    removeDocumentRow(asked);
    return true;
}

void windowMain::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->ignore();
        return;
    }
    {
        // The flag is set only while the questions are asked and falls back however the block is
        // left, so a cancelled close can be tried again.
        const QScopedValueRollback<bool> closing(m_closing, true);
        for (const QPointer<MarkdownFile> &document : documents()) {
            // "Yes" with a cancelled or failed save keeps the window too.
            if (document && !document->MayClose()) {
                // The first refusal ends the asking. No row has been removed by then, so the
                // window goes on with all its documents.
                event->ignore();
                return;
            }
        }
    }
    // The watch stops before anyone is told, and Closing goes out while the documents and rows
    // still exist for its receivers to read. The final accept comes after the base class, so its
    // handling cannot leave the event refused.
    m_timerFileCheck->stop();
    Q_EMIT Closing();
    lsWindow::closeEvent(event);
    event->accept();
}

// ---- File-change watch ---------------------------------------------------------------------

void windowMain::timerFileCheck_Action()
{
    // A closing window is left alone: its questions about unsaved edits may
    // be open.
    if (m_closing)
        return;
    m_watch->pass();
}
