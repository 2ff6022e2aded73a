#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>

class QPrinter;
class QWebChannel;
class QWebEngineProfile;
class HtmlViewerHost;
class PageSite;

// The web view every page of the program is shown in. It adds what the
// program's controls build on:
//  - in every page, executeInTavlo(name, parameters...) sends a request to the
//    host without waiting, and executeInTavloSync(name, parameters...) waits
//    for the host's text answer; both reach javaScriptRequest() on the
//    interface thread (the first on the next turn of the event loop, so that
//    its handler may read the page), and only while the view shows a page the
//    control trusts (acceptsRequestsFrom);
//  - scripts run asynchronously in the order given, or synchronously in a
//    bounded local event loop;
//  - navigation, new-window requests, load progress, focus, keys and printing
//    arrive as protected virtual hooks that controls override.
// The views share a private, off-the-record profile: nothing a page does is
// stored on disk. Their pages run in one renderer process, but those of the
// views made to work apart (Renderer::Apart), which run in one of their own:
// a page that works hard there (the preview of a long document, selecting
// all of it) holds none of the others (the editor's typing).
//
// The program's pages are shown with showPage(), served from the program's
// own URL scheme (platform/pagescheme.h says what a page may load there). A
// page built for it addresses its scripts and styles with
// PageScheme::resource(), holds no local path, and brings its content policy
// along instead of writing it into its head:
//     HtmlViewer::Page page;
//     page.html = ...;        // "<script src=\"" + PageScheme::resource("chat/chat.js") + "\">"
//     page.policy = "default-src 'none'; script-src 'self'; style-src 'self'";
//     page.documentFolder = folder;  // only for a page that shows a document
//     viewer->showPage(page);
// Links in the page resolve to addresses of the page's site; the page hands
// them to the host, and so do navigation and new-window requests (cancelLoad,
// newWindow), so that one function of the control decides what each does;
// site()->documentPath() tells which file of the document folder one names.
class HtmlViewer : public QWebEngineView
{
    Q_OBJECT

public:
    // A page of the program and what it may load.
    struct Page
    {
        QString html;
        // The page's content policy, sent with it as a response header. Script
        // files and workers load only from the program's resources anyway.
        QString policy;
        // The folder relative addresses of the page load files from (and from
        // below it); empty for a page that shows no document.
        QString documentFolder;
    };

    // The renderer process a view's pages run in: the one the views share, or
    // the one of the views that work apart.
    enum class Renderer { Shared, Apart };

    explicit HtmlViewer(QWidget *parent = nullptr, Renderer renderer = Renderer::Shared);
    ~HtmlViewer() override;

    // Shows `page` from a new site of the program's scheme; the site of the
    // page shown before goes. Returns at once; the load goes on.
    void showPage(const Page &page);
    // The page shown now loads its relative addresses from `folder` from now
    // on (links and pictures it already holds keep what they loaded).
    void setDocumentFolder(const QString &folder);
    // The site of the shown page; nullptr before the first showPage() and
    // after loadPage().
    const PageSite *site() const { return m_site; }
    // Whether `url` addresses the page shown by showPage(), with any fragment
    // and from any document folder it has had.
    bool isShownPage(const QUrl &url) const;
    // Whether the page shown by showPage() has finished loading.
    bool isShownPageComplete() const { return m_site && m_shownPageComplete; }

    // Loads a page from a file, or given as text with relative addresses
    // resolved against `baseFolder`: only for pages that show no document's
    // HTML (print pages). Returns at once; the load goes on.
    void loadPage(const QString &file);
    void loadPageText(const QString &html, const QString &baseFolder);

    // Hands a script to the page; scripts run later in the order given. Before
    // the view is first asked to load anything, a script has no page to act
    // on and is dropped.
    void executeJavaScript(const QString &script);
    // Runs a script and waits (at most `timeoutMs`) for the value of its last
    // expression. A failing script, a time-out or no value gives an invalid
    // QVariant, as does a view not yet asked to load anything. Events keep
    // being handled while it waits, as `flags` allow: a caller that must not
    // be re-entered by the user's clicks and keys excludes user input.
    QVariant executeJavaScriptSync(const QString &script, int timeoutMs = 5000,
                                   QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

    void setUserAgent(const QString &userAgent);

    // Writes the page as the view lays it out to `file` as PDF, on the
    // system's default paper with the program's margins, replacing the file
    // only once the whole PDF is there. Ends in printComplete() or
    // printError().
    void printPageToPdf(const QString &file);
    // Prints the page on `printer` (which must outlive the print), on its
    // paper and pages, with margins of at least PageSetup's least: as a PDF of
    // text and drawings to a file or the system's print service, else as the
    // engine paints it. Ends in printComplete() or printError().
    void printPage(QPrinter *printer);
    // Stops the print under way: what it made is neither written nor sent to
    // the printer, and printFinished(false, "") follows at once. (The
    // engine's own printing, on a printer without the print service, goes on
    // to its end; nothing is reported of it.)
    void cancelPrint();

    // The address of the page the view was last asked to show, if any.
    QUrl loadedPage() const;

    // The Edit menu's Cut, Copy, Paste and Select All act on the page's
    // selection while the view (or the page inside it) has the focus, as
    // their keys do.
    void handleEditMenu();

    // A script literal holding exactly `text` (JSON string syntax). Whatever the
    // text holds, it reaches the page as data with its own line endings.
    static QString scriptString(const QString &text);

    // The profile of the views whose pages run in that renderer process.
    static QWebEngineProfile *sharedProfile(Renderer renderer = Renderer::Shared);

Q_SIGNALS:
    // Raised after the hook of the same name, for hosts that only listen.
    void documentCompleted(const QUrl &url);
    // A print ended: written or sent, failed with `error`, or cancelled
    // (not `success`, no `error`).
    void printFinished(bool success, const QString &error);

protected:
    // Before each navigation; answering true cancels it. `userInitiated`: a
    // followed link.
    virtual bool cancelLoad(const QUrl &url, bool isMainFrame, bool userInitiated);
    // Whether a navigation is the shown page's own first load, which a view
    // that shows nothing but its page lets through (and nothing after it).
    bool isShownPageLoading(const QUrl &url, bool isMainFrame, bool userInitiated) const;
    // The page asks for a new window; answer a view to load it into or nullptr
    // to refuse. No window opens by itself.
    virtual HtmlViewer *newWindow(const QUrl &url);
    virtual void documentBegin(const QUrl &url);
    virtual void documentProgressChanged(const QUrl &url, int percent);
    virtual void documentComplete(const QUrl &url);
    virtual void loadError(const QUrl &url);
    // A page-to-host request; the answer goes back to executeInTavloSync
    // (requests from executeInTavlo drop it). Parameters that are arrays or
    // objects come as a QJsonValue.
    virtual QString javaScriptRequest(const QString &method, const QVariantList &parameters);
    // Whether requests from the page at `pageUrl` are handled. By default only
    // the page this view was told to show (with any fragment).
    virtual bool acceptsRequestsFrom(const QUrl &pageUrl) const;
    // Every key and click of the user for the page (a key pressed or
    // released, an input method's text, a mouse button pressed, released or
    // double-clicked), before keyDown and keyUp see it; answering true keeps
    // it from the page. The default answers false.
    virtual bool userInput(QEvent *event);
    // A key pressed while the page has focus; answering true swallows it.
    virtual bool keyDown(QKeyEvent *event);
    virtual void keyUp(QKeyEvent *event);
    virtual void focusReceived();
    virtual void focusLost();
    virtual void printComplete();
    virtual void printError(const QString &error);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    friend class HtmlViewerPage;
    friend class HtmlViewerHost;

    QString dispatchRequest(const QString &method, const QVariantList &parameters);
    void printOnPrinter(QPrinter *printer);
    // Ends a print: printComplete() or printError(), then printFinished().
    void finishPrint(const QString &failure);
    void watchFocusProxy();
    void moveToPageAddress();
    bool hasPage() const;

    HtmlViewerHost *m_host = nullptr;
    QWebChannel *m_channel = nullptr;
    PageSite *m_site = nullptr;
    QUrl m_loadedPage;
    bool m_shownPageComplete = false;
    bool m_loadAsked = false;
    QPointer<QWidget> m_watchedProxy;
    bool m_printing = false;
    // The number of the print under way: what a print of another number
    // (one cancelled) made is dropped.
    int m_print = 0;
};
