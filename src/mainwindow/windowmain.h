#pragma once

#include "document/openablefile.h"
#include "ui/foundation/lswindow.h"

#include <QHash>
#include <QImage>
#include <QModelIndex>
#include <QPointer>

#include <functional>
#include <memory>

class FileChangeWatch;
class MarkdownFile;
class QLabel;
class QMenuBar;
class QTimer;
class QTreeView;
class PinsOpening;
class SidebarDocuments;
class SidebarModel;
class SidebarView;

// The document window: a sidebar list of the open documents (the Home row
// first, pinned documents next, then the others in opening order, each with
// its headings beneath it once expanded) beside the one document it shows,
// under a title strip that names the shown file. It opens files and folders,
// keeps the pinned files at the top, watches its files for changes on disk
// once a second, and asks before closing documents with unsaved edits.
//
// The rows live in a SidebarModel, fed with the documents' events through
// SidebarDocuments; a SidebarView shows them and tells the window by signals
// what the user did with them. The watch's pass is a FileChangeWatch. What
// the window needs of the program around it comes with its constructor, and
// what it asks of the program goes out as signals.
//
// Rows are counted as the list shows them: row 0 is the Home row, and the
// heading rows of an expanded document follow it.
class windowMain : public lsWindow
{
    Q_OBJECT

public:
    // What a main window takes from the program around it.
    struct Services
    {
        // The generated Home document and its template; the Home row shows
        // the first, and a shown document that is either is not named in the
        // title.
        std::function<QString()> homeFile;
        std::function<QString()> homeTemplate;
        // Whether documents open with the diff pane wanted (the setting
        // "showDiffs" as read at start-up).
        bool showDiffs = false;
        // The view a document opens in, asked each time one is made (the
        // setting "defaultView"; see MarkdownFile::Options).
        std::function<int()> defaultView = []() { return 0; };
        // Whether AgentWindowRequested is answered: the documents' agent
        // buttons work.
        bool agentWindows = false;
        // The open document of any main window, other than `except`, that
        // holds the file a path leads to. No document is saved onto a file
        // another holds, and no file opens twice; without this only this
        // window's documents are looked at.
        std::function<MarkdownFile *(const QString &nativePath, const MarkdownFile *except)> documentHolding;
    };

    // With `loadPins` the window opens the pinned files when it opens.
    explicit windowMain(const Services &services, bool loadPins = true, QWidget *parent = nullptr);
    ~windowMain() override;

    // The shown document; nullptr until the window has opened.
    MarkdownFile *currentViewer() const { return m_currentViewer; }

    // Adds an untitled, editable document and shows it.
    void NewDocument();
    // Opens a Markdown file into a new row and puts it first in the recent
    // files; a folder goes to OpenFolder. A file that is missing, unreadable,
    // not text or too large is refused with a message; a file whose name does
    // not end in ".md" is not opened, and a note says so (one for all the
    // files handed over at once), once the user's typing pauses. A file that
    // a document holds already, here or in another
    // main window (Services::documentHolding), makes no second document:
    // with `show` that window comes to the front showing it; without, a row
    // here is selected and another window's is left alone.
    void OpenDocument(const QString &nativePath, bool show);
    // Selects the document's row and brings the window to the front.
    void showDocument(MarkdownFile *document);
    // A folder's "index.md" alone, else every Markdown file beneath it
    // (asking first when more than ten files are found).
    void OpenFolder(const QString &folder);
    // Points the Home row at the Home document again and reloads it.
    void ReloadHome();

    // Closes the document on `row`, asking to save its edits first.
    void closeFile(int row);
    // Pins or unpins the document on `row` and puts the pinned rows in order.
    void pinFile(int row);
    // Moves the rows of the pinned documents to rows 1 and following.
    void updatePinnedRows();
    // The pinned files changed in another window: the rows show the pins
    // anew, and move at the next pin changed here.
    void refreshPins();

    // Whether a press at `x` (from the list's left edge) hits the close or pin
    // icon of `row`.
    bool isOverCloseIcon(int row, int x) const;
    bool isOverPinIcon(int row, int x) const;

    // One pass of the file-change watch.
    void timerFileCheck_Action();

    // ---- The rows as the list shows them, for the window's parts and for tests
    int LastRowIndex() const;
    // The row's place in the model; invalid past the last row.
    QModelIndex rowAt(int row) const;
    // The row number of a place in the model; -1 for one the list does not show.
    int rowOf(const QModelIndex &index) const;
    // The document on `row` (or the document a heading row belongs to).
    MarkdownFile *getViewerFor(int row) const;
    // The documents of the document rows, in row order, the Home row's first.
    QList<MarkdownFile *> documents() const;
    // The document here, other than `except`, whose file `nativePath` leads
    // to (by its name, or through links); null when none holds it.
    MarkdownFile *documentHolding(const QString &nativePath, const MarkdownFile *except = nullptr) const;
    int SelectedRowIndex() const;
    void selectRow(int row);

    // The controls and the rows they show.
    QTreeView *listExplorer() const;
    SidebarModel *sidebar() const { return m_sidebar; }
    QLabel *labelTitle() const { return m_labelTitle; }
    QTimer *timerFileCheck() const { return m_timerFileCheck; }
    QWidget *rectTitlebar() const { return m_rectTitlebar; }
    QMenuBar *menuBar() const { return m_menuBar; }
    QImage icon(const QString &key) const { return m_icons.value(key); }

    // The shortening of the title label, measured in the list's font.
    static QString shortenToWidth(const QString &text, int width);

Q_SIGNALS:
    // A file was opened here (or opening found it open already), or a
    // document was saved to it: it goes first in the recent files.
    void RecentFileUsed(const QString &nativePath);
    // The window became the active one.
    void Activated();
    // The window closes, its documents saved or let go.
    void Closing();
    // A document's preview followed a link to a Markdown file or a folder, or
    // a recent-file link of the Home document.
    void DocumentLinkFollowed(const QString &nativePath, bool newWindow);
    void RecentLinkFollowed(const QString &url, bool newWindow);
    // "Open in New Window": the file is to open in a new main window that
    // opens no pinned files.
    void OpenInNewWindowRequested(const QString &nativePath);
    // A document asked for an agent window.
    void AgentWindowRequested(MarkdownFile *document);
    // The user pinned or unpinned a file here.
    void PinsChanged();
    // Opening the pinned files found these no longer there; raised once the
    // window shows, for whoever keeps the pins to ask about them.
    void PinnedFilesMissing(const QStringList &nativePaths);

protected:
    void Opening() override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildIcons();
    void buildList();
    void buildHome();
    // Opens the pinned files; what they call for is said once the window
    // shows, and missing ones go to PinnedFilesMissing.
    void loadPins();
    // What a file that is not opened, or opens with a warning, calls for.
    void tellOpening(const OpenableFile::Result &examined, const QString &path);
    // A file without a Markdown name was handed over: told with the others
    // of the same turn.
    void tellNotOpened(const QString &path);
    // A document for the file; `examined` is what opening read of it, when
    // it was read already.
    MarkdownFile *makeDocument(const QString &nativePath, bool editable, const OpenableFile::Result *examined = nullptr);
    void bindDocument(MarkdownFile *document);
    void layoutFrame();
    void placeContainer(MarkdownFile *document);
    void setCurrentViewer(MarkdownFile *document);
    void selectIndex(const QModelIndex &index);
    void removeDocumentRow(MarkdownFile *document);
    // Whether the document closed (not when its save question was
    // cancelled).
    bool closeDocument(MarkdownFile *document);
    // Drags of local files and folders over any part of the window but the
    // sidebar, which answers its own: true when the window took it.
    bool takesDrag(QWidget *target, QEvent *event);
    void openDropped(const QStringList &paths);
    void pinDocument(MarkdownFile *document);

    void listExplorer_SelectionChanged();
    void listExplorer_ContextMenu(const QModelIndex &index);
    void onDocumentSaved(MarkdownFile *document);
    // Whether the user agrees to a question (Action button).
    bool ask(const QString &title, const QString &message, const QString &explanation,
             const QString &yes, const QString &no);

    const Services m_services;
    bool loadPinnedFiles = true;
    QMenuBar *m_menuBar = nullptr;
    QWidget *m_frame = nullptr;
    QWidget *m_rectSidebar = nullptr;
    QTimer *m_timerFileCheck = nullptr;
    std::unique_ptr<FileChangeWatch> m_watch;
    QWidget *m_rectTitlebar = nullptr;
    QLabel *m_labelTitle = nullptr;
    SidebarModel *m_sidebar = nullptr;
    SidebarView *m_listExplorer = nullptr;

    SidebarDocuments *m_rows = nullptr;

    // While the pinned files open: what they call for.
    PinsOpening *m_pinsOpening = nullptr;
    // Files handed over in this turn that were not opened.
    QStringList m_notOpened;

    QPointer<MarkdownFile> m_currentViewer;
    QHash<QString, QImage> m_icons;
    bool m_selecting = false;
    bool m_closing = false;
    // The part of the window whose drag the window took.
    QPointer<QWidget> m_dragTarget;
};
