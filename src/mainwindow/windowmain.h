#pragma once

#include "document/openablefile.h"
#include "ui/foundation/lswindow.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QPointer>

#include <functional>

class MarkdownFile;
class QLabel;
class QMimeData;
class QMenuBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class SidebarList;

// The document window: a sidebar list of the open documents (the Home row
// first, pinned documents next, then the others in opening order, each with
// its headings beneath it once expanded) beside the one document it shows,
// under a title strip that names the shown file. It opens files and folders,
// keeps the pinned files at the top, watches its files for changes on disk
// once a second, and asks before closing documents with unsaved edits.
//
// Rows are counted as the list shows them: row 0 is the Home row, and the
// heading rows of an expanded document follow it.
class windowMain : public lsWindow
{
    Q_OBJECT

public:
    // What a main window needs of the program around it, set once by the
    // shell at start-up.
    struct Services
    {
        // Puts a file first in the recent files.
        std::function<void(const QString &nativePath)> addRecentFile;
        // The generated Home document and its template.
        std::function<QString()> homeFile;
        std::function<QString()> homeTemplate;
        // Makes and shows another main window ("Open in New Window"); it opens
        // the pinned files when `loadPins`.
        std::function<windowMain *(bool loadPins)> newWindow;
        // The window became the active one, or is closing.
        std::function<void(windowMain *)> activated;
        std::function<void(windowMain *)> closing;
        // A document's preview followed a link to a file or folder, or a
        // recent-file link of the Home document.
        std::function<void(const QString &nativePath, bool newWindow)> openLinkedDocument;
        std::function<void(const QString &url, bool newWindow)> openRecentLink;
    };
    static void setServices(const Services &services);
    static const Services &services();

    explicit windowMain(bool loadPins = true, QWidget *parent = nullptr);
    ~windowMain() override;

    // The shown document; nullptr until the window has opened.
    MarkdownFile *currentViewer() const { return m_currentViewer; }

    // Adds an untitled, editable document and shows it.
    void NewDocument();
    // Opens a Markdown file into a new row (or selects the row that holds it
    // already) and puts it first in the recent files; a folder goes to
    // OpenFolder. A file that is missing, unreadable, not text or too large
    // is refused with a message; other files are ignored.
    void OpenDocument(const QString &nativePath, bool show);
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

    // Whether a press at `x` (from the list's left edge) hits the close or pin
    // icon of `row`.
    bool isOverCloseIcon(int row, int x) const;
    bool isOverPinIcon(int row, int x) const;

    // One pass of the file-change watch.
    void timerFileCheck_Action();

    // ---- The rows, for the window's parts and for tests
    int LastRowIndex() const;
    QTreeWidgetItem *rowItem(int row) const;
    int rowIndex(const QTreeWidgetItem *item) const;
    // The document on `row` (or the document a heading row belongs to).
    MarkdownFile *getViewerFor(int row) const;
    // The documents of the document rows, in row order, the Home row's first.
    QList<MarkdownFile *> documents() const;
    int SelectedRowIndex() const;
    void selectRow(int row);

    // The controls.
    QTreeWidget *listExplorer() const;
    QLabel *labelTitle() const { return m_labelTitle; }
    QTimer *timerFileCheck() const { return m_timerFileCheck; }
    QWidget *rectTitlebar() const { return m_rectTitlebar; }
    QMenuBar *menuBar() const { return m_menuBar; }
    QImage icon(const QString &key) const { return m_icons.value(key); }

    // The shortening of the title label, measured in the list's font.
    static QString shortenToWidth(const QString &text, int width);

protected:
    void Opening() override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class SidebarList;

    void buildIcons();
    void buildHome();
    void loadPins();
    // A document for the file; `examined` is what opening read of it, when
    // it was read already.
    MarkdownFile *makeDocument(const QString &nativePath, bool editable, const OpenableFile::Result *examined = nullptr);
    QTreeWidgetItem *addDocumentRow(MarkdownFile *document, int at);
    void layoutFrame();
    void placeContainer(MarkdownFile *document);
    void setCurrentViewer(MarkdownFile *document);
    QTreeWidgetItem *documentRow(const MarkdownFile *document) const;
    QTreeWidgetItem *rowHolding(const QString &nativePath) const;
    bool holds(const MarkdownFile *document) const;
    void removeDocumentRow(QTreeWidgetItem *item);

    void listExplorer_SelectionChanged();
    void listExplorer_RowExpanded(QTreeWidgetItem *item);
    void listExplorer_RowCollapsed(QTreeWidgetItem *item);
    void listExplorer_ContextMenu(const QPoint &position);
    // A press on a row; true when it was handled (pin or close).
    bool listExplorer_CellPressed(int row, int x);
    void onDocumentHeadingsAvailable(MarkdownFile *document, const QJsonArray &headings);
    void onDocumentChanged();
    void onDocumentSaved(MarkdownFile *document);
    // The watch's work for one document whose file changed on disk.
    void checkFile(MarkdownFile *document);
    void askToReload(MarkdownFile *document);
    void tellFileGone(MarkdownFile *document);
    // The Markdown files and folders a drag carries.
    static QStringList openableDrops(const QMimeData *data);
    void dropFiles(const QStringList &paths);
    // Whether the user agrees to a question (Action button).
    bool ask(const QString &title, const QString &message, const QString &explanation,
             const QString &yes, const QString &no);

    static Services &servicesStore();

    bool loadPinnedFiles = true;
    QMenuBar *m_menuBar = nullptr;
    QWidget *m_frame = nullptr;
    QWidget *m_rectSidebar = nullptr;
    QTimer *m_timerFileCheck = nullptr;
    QWidget *m_rectTitlebar = nullptr;
    QLabel *m_labelTitle = nullptr;
    SidebarList *m_listExplorer = nullptr;

    QPointer<MarkdownFile> m_currentViewer;
    QHash<QString, QImage> m_icons;
    bool m_selecting = false;
    bool m_checkingFiles = false;
    bool m_closing = false;
};
