/*
 * Hosts an HTML page as a control's user interface and carries the traffic in both directions. A
 * deferred open() joins the subclass's markup with the resource scripts into one page text and
 * shows it. Once the page has loaded, a small script makes it report back, and that request starts
 * the handshake, which runs the scripts that were waiting and then marks the control ready. The
 * flag misReady steers both sides: before it is set, unforced scripts collect in Buffer and the
 * page's own address may load; afterwards scripts run at once and navigation is refused. Page
 * events pass a repeat filter and a parser before they reach the virtual methods.
 */
#include "editor/webui/korvantiwebuicontrol.h"

#include "editor/webui/pageeventpacket.h"
#include "editor/webui/pagetext.h"
#include "platform/deferredcall.h"
#include "platform/pagescheme.h"
#include "platform/randomletters.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"

#include <QAction>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QWebEnginePage>

#include <utility>

namespace {

// The line break after the placeholder matters: without it, a script ending in a // comment would
// swallow the brace that closes the try block. Errors of other classes, such as ReferenceError,
// are reported as 'unknown'.
const QString scriptWrapper = QStringLiteral(
    "try {\n"
    "    ##JS##\n"
    "} catch (e) {\n"
    "if (e instanceof TypeError) {\n"
    "triggerServerEvent('exception',['type',e.linenumber,e.message,e.stack]);\n"
    "} else if (e instanceof RangeError) {\n"
    "triggerServerEvent('exception',['range',e.linenumber,e.message, e.stack]);\n"
    "} else if (e instanceof EvalError) {\n"
    "triggerServerEvent('exception',['eval',e.linenumber,e.message, e.stack]);\n"
    "} else {\n"
    "triggerServerEvent('exception',['unknown',e.linenumber,e.message, e.stack]);\n"
    "}\n"
    "}\n");

// jQuery calls a ready function even when the document has already finished loading, so this may
// run late. A second 'ready' that arrives once misReady is set is ignored by javaScriptRequest.
const QString readyScript = QStringLiteral(
    "$(document).ready(function() {\n"
    "    if (executeInTavlo) {\n"
    "        executeInTavlo('ready','true');\n"
    "    } else {\n"
    "        document.title = 'ready:true';\n"
    "    }\n"
    "});");

// javaScriptRequest lower-cases the names, so 'bodyBlur' finds its entry "bodyblur". Assigning the
// properties instead of adding listeners means that a repeated handshake replaces the hooks and
// does not double them.
const QString focusHooksScript = QStringLiteral(
    "document.body.onblur = function() {executeInTavlo('bodyBlur');};"
    "document.body.onfocus = function() {executeInTavlo('bodyFocus');};");

const QString hideLoaderScript = QStringLiteral("$('#loader').css('display','none');");
const QString showLoaderScript = QStringLiteral("$('#loader').css('display','block');");

const QString loaderMarkup = QStringLiteral(
    "<div id='loader'><div id='loader_content'><div class='lds-ring'><div></div><div></div><div></div><div></div>"
    "</div></div></div>");

QString htmlAttribute(const QString &text)
{
    // toHtmlEscaped leaves single quotes alone, but the markup here puts attributes between them.
    // The quote is replaced last so that the "&" of its escape is not escaped again: a'b becomes
    // a&#39;b.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// The address a page loads `file` from, when the file is one of the
// program's resources (a page loads nothing else), ready to stand between
// single quotes in markup.
QString resourceAddressForMarkup(const QString &file)
{
    const QString resources = QFileInfo(SpecialFolders::resources()).canonicalFilePath();
    // The canonical path has links and ".." resolved, so the comparison below sees where the file
    // really lies. It is empty for a file that does not exist, which then fails the prefix test.
    const QString canonical = QFileInfo(file).canonicalFilePath();
    // The added slash keeps a sibling folder out: with resources in /app/res, the file
    // /app/res-old/a.js does not match, while /app/res/web/a.js does and leaves web/a.js.
    if (resources.isEmpty() || !canonical.startsWith(resources + QLatin1Char('/')))
        return {};
    return PageScheme::resource(canonical.mid(resources.size() + 1)).replace(QLatin1Char('\''), QLatin1String("%27"));
}

// An array's or object's JSON text.
QString compactJson(const QJsonValue &value)
{
    // A plain value such as a number would come out as an empty object, so callers must check for
    // an array or object first, as HandleEvent does.
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

KorvantiWebUIControl::KorvantiWebUIControl(QWidget *parent)
    : HtmlViewer(parent)
{
    // Building the page calls virtual methods, which would not reach the subclass's overrides
    // while this constructor is still running. The object name, used as an element id, is also
    // read only then.
    deferCall(this, 0, [this]() { open(); });
}

KorvantiWebUIControl::~KorvantiWebUIControl()
{
    // The inspector window has no parent widget, so nothing else would delete it. This runs while
    // the base class, and with it page(), still exists.
    EnableDevMode(false);
}

void KorvantiWebUIControl::open()
{
    if (mOpened)
        return;
    // Set before the build, so that a call to open() from a set-up method or a slot on Opening
    // returns at once instead of building a second page.
    mOpened = true;
    buildPage();
}

void KorvantiWebUIControl::buildPage()
{
    // The shared profile's user agent is left alone: this page fetches nothing.
    EnableDevMode(false);
    const QString head = SetupHeader() + QStringLiteral("<script>") + resourceText(QStringLiteral("editor/webui/bridge.js"))
        + QStringLiteral("</script><script>") + resourceText(QStringLiteral("editor/webui/console.js"))
        + QStringLiteral("</script><script>") + resourceText(QStringLiteral("editor/webui/resize.js"))
        + QStringLiteral("</script><style>") + resourceText(QStringLiteral("editor/webui/loader.css"))
        + QStringLiteral("</style>");
    const QString content = QStringLiteral("<div id='") + htmlAttribute(objectName())
        + QStringLiteral("' style='z-index:1;position:absolute;top:0;left:0;width:100%;height:100%;overflow:hidden;'>")
        + SetupHTML() + QStringLiteral("</div>") + loaderMarkup;

    QString page = PageText::replaceFirst(resourceText(QStringLiteral("editor/webui/page.html")), QStringLiteral("#JQUERY#"),
                                resourceText(QStringLiteral("web/jquery/jquery.min.js")));
    page = PageText::replaceFirst(page, QStringLiteral("#HEAD#"), head);
    page = PageText::replaceFirst(page, QStringLiteral("#CONTENT#"), content);

    // The page is served from the program's URL scheme, from a site of its
    // own; nothing is written to disk.
    DebugMessage(MessageLevels::Log, QStringLiteral("Loading content."));
    Page shown;
    shown.html = page;
    showPage(shown);
    DebugMessage(MessageLevels::Log, QStringLiteral("Raising Open."));
    Q_EMIT Opening();
}

void KorvantiWebUIControl::setIsReady(bool ready)
{
    // The old state is compared before it is overwritten, and the flag is set before the signal,
    // so a slot on UIReady that calls ExecuteJS gets its script run at once and not queued.
    const bool becameReady = !misReady && ready;
    misReady = ready;
    if (becameReady)
        Q_EMIT UIReady();
}

void KorvantiWebUIControl::LoaderShow()
{
    // A request made before the handshake has no lasting effect: it runs with the waiting scripts,
    // and readyHandshake issues its own hide script after them.
    ExecuteJS(showLoaderScript, false);
}

void KorvantiWebUIControl::LoaderHide()
{
    ExecuteJS(hideLoaderScript, false);
}

QString KorvantiWebUIControl::EscapeString(const QString &text)
{
    return PageText::escape(text);
}

void KorvantiWebUIControl::EnableDevMode(bool enable)
{
    if (!enable) {
        // The page is detached from the inspector's page before the view that owns that page is
        // deleted. The QPointer then turns null by itself, so switching off twice does nothing
        // more and switching on again creates a new window.
        if (page()->devToolsPage())
            page()->setDevToolsPage(nullptr);
        delete mDevTools;
        return;
    }
    if (mDevTools)
        return;
    mDevTools = new QWebEngineView;
    mDevTools->setWindowTitle(QStringLiteral("Web Inspector"));
    mDevTools->setPage(new QWebEnginePage(sharedProfile(), mDevTools));
    mDevTools->resize(900, 600);
    page()->setDevToolsPage(mDevTools->page());
    // The inspector view is the connection's context object, so deleting it also ends the
    // connection and the captured pointer is not used afterwards. The window stays hidden until
    // the user chooses Inspect.
    connect(page()->action(QWebEnginePage::InspectElement), &QAction::triggered, mDevTools, [tools = mDevTools]() {
        tools->show();
        tools->raise();
    });
}

QString KorvantiWebUIControl::GenerateUUID()
{
    return randomLetters(25);
}

void KorvantiWebUIControl::DebugMessage(MessageLevels, const QString &)
{
}

void KorvantiWebUIControl::ExecuteEvent(const QString &, const QJsonValue &)
{
}

void KorvantiWebUIControl::FileURLDropped(const QString &)
{
}

void KorvantiWebUIControl::HandleFocusReceived()
{
    Q_EMIT FocusReceived();
}

void KorvantiWebUIControl::HandleFocusLost()
{
    Q_EMIT FocusLost();
}

QString KorvantiWebUIControl::WrapScript(const QString &js)
{
    return PageText::replaceFirst(scriptWrapper, QStringLiteral("##JS##"), js);
}

void KorvantiWebUIControl::ExecuteJS(const QString &js, bool force)
{
    // Waiting scripts are stored unwrapped, as waitingScripts() shows them; RunBuffer adds the
    // wrapper when it runs them.
    if (misReady || force)
        executeJavaScript(WrapScript(js));
    else
        Buffer.append(js);
}

void KorvantiWebUIControl::ExecuteJS(const QStringList &lines)
{
    // The lines become one script inside one try block, so an exception in one line skips those
    // after it. Scripts that should fail independently need separate calls.
    ExecuteJS(lines.join(QLatin1Char('\n')), false);
}

// The list is moved out of Buffer before the loop, so no script runs twice and anything added
// meanwhile goes into a fresh list.
void KorvantiWebUIControl::RunBuffer()
{
    // Each waiting script runs on its own, in call order, so one that fails or
    // does not parse costs only itself.
    const QStringList waiting = std::exchange(Buffer, {});
    for (const QString &js : waiting)
        executeJavaScript(WrapScript(js));
}

void KorvantiWebUIControl::runReadyScript()
{
    executeJavaScript(readyScript);
}

// The order is the contract: set-up script, waiting scripts, UIReady, ControlReady, hiding the
// loader. The waiting scripts go out before misReady is set, so scripts sent from UIReady or
// ControlReady follow the older ones. A "ui" request takes the same path without the focus hooks
// and the set-up script.
void KorvantiWebUIControl::readyHandshake(bool withSetupScript)
{
    // The two parts have a wrapper each, so an exception thrown by the focus hooks does not keep
    // the set-up script from running.
    if (withSetupScript)
        executeJavaScript(WrapScript(focusHooksScript) + QLatin1Char('\n') + WrapScript(SetupJavascriptFramework()));
    RunBuffer();
    if (!misReady) {
        setIsReady(true);
        ControlReady();
        // Issued after ControlReady, so a loader shown there is hidden again. It bypasses
        // ExecuteJS and therefore carries no wrapper.
        executeJavaScript(hideLoaderScript);
    }
}

// The answer to the page is an empty string for every request. The lambdas capture nothing, which
// lets them convert to plain function pointers, and they take the control as an argument because
// the static table is shared by all instances.
QString KorvantiWebUIControl::javaScriptRequest(const QString &method, const QVariantList &parameters)
{
    using Request = void (*)(KorvantiWebUIControl &control, const QVariantList &parameters);
    // By the method's name in lower case; other names are not ours and do nothing.
    static const QHash<QString, Request> requests{
        {QStringLiteral("event"), [](KorvantiWebUIControl &control, const QVariantList &parameters) {
             if (!parameters.isEmpty())
                 control.HandleEvent(parameters.first().toString());
         }},
        {QStringLiteral("support"), [](KorvantiWebUIControl &control, const QVariantList &parameters) {
             if (!control.misReady && !parameters.isEmpty())
                 control.runReadyScript();
         }},
        {QStringLiteral("ready"), [](KorvantiWebUIControl &control, const QVariantList &) {
             if (!control.misReady)
                 control.readyHandshake(true);
         }},
        {QStringLiteral("ui"), [](KorvantiWebUIControl &control, const QVariantList &) {
             if (!control.misReady)
                 control.readyHandshake(false);
         }},
        {QStringLiteral("bodyblur"), [](KorvantiWebUIControl &control, const QVariantList &) { control.trackFocus(false); }},
        {QStringLiteral("bodyfocus"), [](KorvantiWebUIControl &control, const QVariantList &) { control.trackFocus(true); }},
    };
    // value() gives a null pointer for a name that is not in the table.
    if (const Request request = requests.value(method.toLower()))
        request(*this, parameters);
    return {};
}

void KorvantiWebUIControl::HandleEvent(const QString &packet)
{
    // Ignorable packets are dropped before the filter, so they do not replace the packet it
    // remembers. Otherwise an empty packet between two identical ones would let the second
    // through.
    if (PageEventPacket::isIgnorable(packet))
        return;
    // Filtering comes before parsing, so a burst of the same malformed packet is also reported
    // only once per repeat interval.
    if (!mRepeatFilter.accept(packet, PacketRepeatFilter::currentTicks()))
        return;
    const PageEventPacket event = PageEventPacket::parse(packet);
    if (event.kind == PageEventPacket::Kind::Invalid) {
        DebugMessage(MessageLevels::InvalidPacket, event.error);
        return;
    }
    // Only arrays and objects count as content. A reserved message with the content "abc" is
    // dropped, and a subclass event with the content 5 arrives with a null value.
    const bool hasContent = event.content.isArray() || event.content.isObject();
    // The names the base keeps for itself: console lines and caught script
    // failures become DebugMessage (when they carry something), a resize
    // becomes Resized. Every other name is the subclass's.
    static const QHash<QString, MessageLevels> messages{
        {QStringLiteral("consolelog"), MessageLevels::Log},
        {QStringLiteral("consolewarn"), MessageLevels::Warning},
        {QStringLiteral("consoleerror"), MessageLevels::Error},
        {QStringLiteral("exception"), MessageLevels::Exception},
    };
    // Lower case serves only the comparison with the reserved names; ExecuteEvent below receives
    // the name as the page spelled it.
    const QString name = event.name.toLower();
    const auto message = messages.constFind(name);
    if (message != messages.constEnd()) {
        if (hasContent)
            DebugMessage(*message, compactJson(event.content));
    } else if (name == QLatin1String("resize")) {
        Resized();
    } else {
        ExecuteEvent(event.name, hasContent ? event.content : QJsonValue());
    }
}

void KorvantiWebUIControl::trackFocus(bool arrived)
{
    // The view and the page's body can both report the same change. Comparing with the stored
    // state turns a focusReceived() followed by "bodyfocus" into one notification.
    if (arrived == mHasFocus)
        return;
    mHasFocus = arrived;
    if (arrived)
        HandleFocusReceived();
    else
        HandleFocusLost();
}

void KorvantiWebUIControl::focusReceived()
{
    trackFocus(true);
}

void KorvantiWebUIControl::focusLost()
{
    trackFocus(false);
}

void KorvantiWebUIControl::documentComplete(const QUrl &url)
{
    // Called for every finished document, whereas the ready script goes only to the control's own
    // page.
    Resized();
    if (site() && site()->isPage(url, true))
        runReadyScript();
}

bool KorvantiWebUIControl::cancelLoad(const QUrl &url, bool, bool)
{
    // Returning true refuses the load. After the handshake even the page's own address is refused,
    // so a reload cannot discard the running page.
    DebugMessage(MessageLevels::Log, QStringLiteral("CancelLoad on '") + url.toString() + QLatin1Char('\''));
    // Until the handshake the view is loading its own page; after it, the page
    // never turns into another one.
    if (site() && site()->isPage(url, true) && !misReady)
        return false;
    followLink(url);
    return true;
}

HtmlViewer *KorvantiWebUIControl::newWindow(const QUrl &url)
{
    // No view is created for the link; the null result tells the caller that there is none.
    followLink(url);
    return nullptr;
}

void KorvantiWebUIControl::followLink(const QUrl &url)
{
    // A file reaches the view when it is dropped on it; a web link opens in
    // the user's browser, once; anything else stays where it is.
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        FileURLDropped(url.toString());
    else if (isWebAddress(url))
        QDesktopServices::openUrl(url);
}

QString KorvantiWebUIControl::resourceText(const QString &relativePath)
{
    // Shared by all controls and kept until the program ends, so a resource changed on disk is not
    // seen before a restart. A failed read throws before the insert and is tried again on the next
    // call.
    static QHash<QString, QString> cache;
    const QString path = QDir(SpecialFolders::resources()).filePath(relativePath);
    const auto cached = cache.constFind(path);
    if (cached != cache.constEnd())
        return cached.value();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RuntimeException(QStringLiteral("A file of the program is missing or unreadable: %1").arg(path));
    const QString text = QString::fromUtf8(file.readAll());
    cache.insert(path, text);
    return text;
}

QString KorvantiWebUIControl::resourceUrl(const QString &relativePath)
{
    return PageScheme::resource(relativePath);
}

QString KorvantiWebUIControl::AddCSSFile(const QString &file)
{
    const QFileInfo info(file);
    // isFile() is false for folders and missing paths, and the address is also empty for files
    // outside the resources, so one check below covers all these cases.
    const QString address = info.isFile() ? resourceAddressForMarkup(file) : QString();
    if (address.isEmpty())
        return {};
    return QStringLiteral("<link rel='stylesheet' href='") + address + QStringLiteral("'>");
}

QString KorvantiWebUIControl::AddJSFile(const QString &file)
{
    const QFileInfo info(file);
    const QString address = info.isFile() ? resourceAddressForMarkup(file) : QString();
    if (address.isEmpty())
        return {};
    return QStringLiteral("<script src='") + address + QStringLiteral("'></script>");
}

// Copies the text piece by piece: the stretch before each tag, then the tag or its replacement,
// and finally the rest after the last tag. Tags that match neither form pass through unchanged,
// and so does "<icon>" when the picture is null.
QString KorvantiWebUIControl::ParseForIcon(const QString &text, const QImage &picture, int width, int height)
{
    static const QRegularExpression tag(QStringLiteral("<[^<>]+>"));
    QString result;
    qsizetype copiedUpTo = 0;
    auto matches = tag.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        const QString found = match.captured();
        if (found.left(3).compare(QLatin1String("<fa"), Qt::CaseInsensitive) == 0) {
            // Dropping the angle brackets leaves the class list: "<fa fa-home>" has 12 characters,
            // and the 10 from index 1 are "fa fa-home".
            result += QStringLiteral("<i class='") + found.mid(1, found.size() - 2) + QStringLiteral("'></i>");
        } else if (found.compare(QLatin1String("<icon>"), Qt::CaseInsensitive) == 0 && !picture.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            result += QStringLiteral("<img src='data:image/png;base64,") + QString::fromLatin1(png.toBase64())
                + QStringLiteral("' style='width:") + QString::number(width) + QStringLiteral("px;height:")
                + QString::number(height) + QStringLiteral("px;'>");
        } else {
            result += found;
        }
        copiedUpTo = match.capturedEnd();
    }
    result += QStringView(text).mid(copiedUpTo);
    return result;
}

QString KorvantiWebUIControl::ParseContent(const QString &message)
{
    // With every line ending turned into one CR, an empty line shows as two in a row. value(1)
    // yields an empty string when the message has no empty line.
    return PageText::withLineEndings(message, QStringLiteral("\r")).split(QStringLiteral("\r\r")).value(1);
}

QHash<QString, QString> KorvantiWebUIControl::ParseHeaders(const QString &message)
{
    QHash<QString, QString> headers;
    const QStringList lines = PageText::withLineEndings(message, QStringLiteral("\r")).split(QLatin1Char('\r'));
    static const QString separator = QStringLiteral(": ");
    // Index 0 is the message's first line, which is not a header. The first empty line ends the
    // headers, so body text is not read as one.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            break;
        const QStringList fields = line.split(separator);
        // "Host: a" is stored as "Host" with the value "a". A line without the separator gets an
        // empty value, and a repeated name keeps its last value.
        headers.insert(fields.at(0), fields.value(1));
    }
    return headers;
}
