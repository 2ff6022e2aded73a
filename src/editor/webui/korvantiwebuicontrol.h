#pragma once

#include "editor/webui/packetrepeatfilter.h"
#include "platform/htmlviewer.h"
#include "ui/foundation/korvantisuiteobject.h"

#include <QHash>
#include <QImage>
#include <QJsonValue>
#include <QPointer>
#include <QStringList>

// The base of controls whose user interface is an HTML page. A subclass
// supplies the page's head and body markup and a set-up script; the base builds
// the page, shows it from the program's URL scheme and runs the bridge:
//  - page to host, the page calls window.triggerServerEvent(name, content),
//    which arrives here as a packet and, unless it is a console line, a resize
//    or a script failure, as ExecuteEvent(name, content);
//  - host to page, ExecuteJS wraps each script in a try/catch that reports
//    failures back, and holds scripts back until the page has said it is ready.
// Once ready, the page stays this page: navigation is vetoed, dropped files are
// reported, web links go to the system's browser.
class KorvantiWebUIControl : public HtmlViewer, public KorvantiSuiteObject
{
    Q_OBJECT

public:
    // The levels of DebugMessage.
    enum class MessageLevels {
        Log = 0,
        Warning = 1,
        Exception = 2,
        Error = 3,
        InvalidPacket = 4,
    };
    Q_ENUM(MessageLevels)

    explicit KorvantiWebUIControl(QWidget *parent = nullptr);
    ~KorvantiWebUIControl() override;

    // Builds and starts loading the page, unless that has happened already. The
    // control does it by itself once the event loop runs after its creation, so
    // that the host's first property assignments are in place first.
    void open();

    // Whether the ready handshake with the page has completed. Setting it from
    // false to true raises UIReady; setting false lets a later "ready" from the
    // page run the handshake again.
    bool isReady() const { return misReady; }
    void setIsReady(bool ready);

    // The scripts given to ExecuteJS that wait for the handshake, in call order.
    QStringList waitingScripts() const { return Buffer; }

    // A flag a host's layout may keep on the control; the control does not read it.
    bool ShowLoaderOnEvents() const { return mShowLoaderOnEvents; }
    void setShowLoaderOnEvents(bool show) { mShowLoaderOnEvents = show; }

    // Shows or hides the page's loading overlay (after the handshake; before it,
    // the request waits with the other scripts).
    void LoaderShow();
    void LoaderHide();

    // Escapes a text for a single-quoted script literal: backslashes, both kinds
    // of quotes, and every line ending as the escapes of CR LF.
    static QString EscapeString(const QString &text);

    // 25 random letters from a-z and A-Z.
    static QString GenerateUUID();

    // Head markup for a style sheet or a script file of the program's
    // resources (the only files a page loads); empty for any other file, a
    // missing one or a folder.
    static QString AddCSSFile(const QString &file);
    static QString AddJSFile(const QString &file);
    // The text of a file of the installed resources, read once. A missing file
    // means a broken installation and raises a RuntimeException.
    static QString resourceText(const QString &relativePath);
    // The address a page loads a resource from (for script and style
    // elements).
    static QString resourceUrl(const QString &relativePath);

Q_SIGNALS:
    // The page has been built and handed to the web view.
    void Opening();
    // The ready handshake completed (isReady went from false to true).
    void UIReady();
    // Focus arrived at or left the control, from the view or from the page's body;
    // raised once per change.
    void FocusReceived();
    void FocusLost();

protected:
    // Markup for the page's head and body, asked once while the page is built.
    virtual QString SetupHeader() { return {}; }
    virtual QString SetupHTML() { return {}; }
    // A script run in the page at the ready handshake, before the scripts that
    // waited for it.
    virtual QString SetupJavascriptFramework() { return {}; }
    // The handshake is complete: after UIReady.
    virtual void ControlReady() {}
    // Progress of the page build, navigation requests, console lines, script
    // failures and bad packets.
    virtual void DebugMessage(MessageLevels level, const QString &message);
    // A page event packet whose name is not reserved.
    virtual void ExecuteEvent(const QString &name, const QJsonValue &content);
    // A file was dropped onto the view outside the page's own drop handling.
    virtual void FileURLDropped(const QString &url);
    // The page reported a resize, or the view finished loading the document.
    virtual void Resized() {}
    // Focus arrived or left (see FocusReceived); the default raises the signal.
    virtual void HandleFocusReceived();
    virtual void HandleFocusLost();

    // Runs `js` in the page inside the try/catch wrapper: at once when the page
    // is ready or `force` is set, otherwise after the handshake, in call order.
    void ExecuteJS(const QString &js, bool force = false);
    // The same for a script given as lines.
    void ExecuteJS(const QStringList &lines);
    // The script wrapper around `js`.
    static QString WrapScript(const QString &js);

    // Replaces icon placeholders in markup: tags that start with "<fa" become
    // Font Awesome <i> elements, "<icon>" becomes the picture as a PNG data
    // address of the given size (when a picture is given).
    static QString ParseForIcon(const QString &text, const QImage &picture, int width, int height);
    // The body of a message of header lines, an empty line and a body.
    static QString ParseContent(const QString &message);
    // The header lines of such a message (after its first line) by name.
    static QHash<QString, QString> ParseHeaders(const QString &message);

    // Switches the page's developer tools (the web inspector) on or off. On,
    // the view's context menu offers Inspect, which opens them in a window of
    // their own; off, there are none. The page build switches them off.
    void EnableDevMode(bool enable);

    // HtmlViewer hooks.
    bool cancelLoad(const QUrl &url, bool isMainFrame, bool userInitiated) override;
    HtmlViewer *newWindow(const QUrl &url) override;
    void documentComplete(const QUrl &url) override;
    QString javaScriptRequest(const QString &method, const QVariantList &parameters) override;
    void focusReceived() override;
    void focusLost() override;

private:
    void buildPage();
    void followLink(const QUrl &url);
    void runReadyScript();
    void readyHandshake(bool withSetupScript);
    void RunBuffer();
    void HandleEvent(const QString &packet);
    void trackFocus(bool arrived);

    bool misReady = false;
    bool mShowLoaderOnEvents = false;
    bool mOpened = false;
    bool mHasFocus = false;
    QStringList Buffer;
    PacketRepeatFilter mRepeatFilter;
    QPointer<QWebEngineView> mDevTools;
};
