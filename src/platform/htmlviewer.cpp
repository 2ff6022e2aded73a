#include "platform/htmlviewer.h"

#include "platform/deferredcall.h"
#include "platform/filewriting.h"
#include "platform/menuhandlers.h"
#include "platform/pagescheme.h"
#include "platform/pagesetup.h"
#include "platform/printerjob.h"
#include "platform/privatefiles.h"
#include "platform/unhandledexceptions.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QPrinter>
#include <QTimer>
#include <QUuid>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <type_traits>
#include <utility>

namespace {

// The prompt text that marks a synchronous page-to-host request. A page can
// only reach the host this way while it is the page the viewer trusts.
const QString syncRequestMarker = QStringLiteral("\x01marvolin-host-request\x01");

QString bridgeScript()
{
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelScript.open(QIODevice::ReadOnly);
    QString script = QString::fromUtf8(channelScript.readAll());
    script += QStringLiteral(R"JS(
;(function () {
  if (window.executeInTavlo) return;
  var host = null;
  var waiting = [];
  function argumentsFrom(list) { return Array.prototype.slice.call(list, 1); }
  window.executeInTavlo = function (name) {
    var request = [String(name), argumentsFrom(arguments)];
    if (host) host.request(request[0], request[1]); else waiting.push(request);
  };
  window.executeInTavloSync = function (name) {
    var answer = window.prompt(%1, JSON.stringify([String(name)].concat(argumentsFrom(arguments))));
    return answer === null ? "" : answer;
  };
  if (typeof qt !== "undefined" && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      host = channel.objects.marvolinHost;
      waiting.forEach(function (request) { host.request(request[0], request[1]); });
      waiting = [];
    });
  }
})();
)JS").arg(HtmlViewer::scriptString(syncRequestMarker));
    return script;
}

// A request's parameters as its handler takes them. An array or object stays
// as it came, a QJsonValue, not lists and maps of variants made of it (a long
// document's heading tree is tens of thousands of objects).
QVariantList parametersOf(const QJsonArray &values)
{
    QVariantList parameters;
    parameters.reserve(values.size());
    for (const QJsonValue &value : values)
        parameters << (value.isArray() || value.isObject() ? QVariant::fromValue(value) : value.toVariant());
    return parameters;
}

QUrl withoutFragment(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment);
}

} // namespace

// The object the page's executeInTavlo reaches through the web channel.
class HtmlViewerHost : public QObject
{
    Q_OBJECT

public:
    explicit HtmlViewerHost(HtmlViewer *viewer)
        : QObject(viewer), m_viewer(viewer)
    {
    }

    Q_INVOKABLE void request(const QString &name, const QJsonArray &values)
    {
        if (!m_viewer->acceptsRequestsFrom(m_viewer->page()->url()))
            return;
        const QVariantList parameters = parametersOf(values);
        // Handled once the engine's call has returned, in the order they came:
        // a handler that reads the page synchronously would otherwise wait for
        // an answer the engine cannot give while this call is open.
        deferCall(m_viewer, 0, [viewer = m_viewer, name, parameters]() { viewer->javaScriptRequest(name, parameters); });
    }

private:
    HtmlViewer *m_viewer;
};

// The page behind every viewer: forwards the navigation veto, new windows and
// synchronous requests to the viewer's hooks.
class HtmlViewerPage : public QWebEnginePage
{
public:
    HtmlViewerPage(QWebEngineProfile *profile, HtmlViewer *viewer)
        : QWebEnginePage(profile, viewer), m_viewer(viewer)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        bool cancel = false;
        UnhandledExceptions::guard([&]() {
            cancel = m_viewer->cancelLoad(url, isMainFrame, type == NavigationTypeLinkClicked);
        });
        return !cancel;
    }

    QWebEnginePage *createWindow(WebWindowType) override;

    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &message, const QString &defaultValue,
                          QString *result) override
    {
        if (message != syncRequestMarker)
            return QWebEnginePage::javaScriptPrompt(securityOrigin, message, defaultValue, result);
        QVariantList parameters = parametersOf(QJsonDocument::fromJson(defaultValue.toUtf8()).array());
        const QString name = parameters.isEmpty() ? QString() : parameters.takeFirst().toString();
        QString answer;
        UnhandledExceptions::guard([&]() { answer = m_viewer->dispatchRequest(name, parameters); });
        *result = answer;
        return true;
    }

private:
    HtmlViewer *m_viewer;
};

// A page that is never shown: it learns the address a page wanted to open in a
// new window, asks the viewer what to do with it, and goes away.
class NewWindowCatcher : public QWebEnginePage
{
public:
    NewWindowCatcher(QWebEngineProfile *profile, HtmlViewer *viewer, std::function<HtmlViewer *(const QUrl &)> decide)
        : QWebEnginePage(profile, viewer), m_decide(std::move(decide))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (!m_done) {
            m_done = true;
            HtmlViewer *target = nullptr;
            UnhandledExceptions::guard([&]() { target = m_decide(url); });
            if (target)
                target->load(url);
            deleteLater();
        }
        return false;
    }

private:
    std::function<HtmlViewer *(const QUrl &)> m_decide;
    bool m_done = false;
};

QWebEnginePage *HtmlViewerPage::createWindow(WebWindowType)
{
    return new NewWindowCatcher(profile(), m_viewer, [viewer = m_viewer](const QUrl &url) {
        return viewer->newWindow(url);
    });
}

namespace {

// Hands `put` the literal of `text`, piece by piece: a character or a short
// escape of Latin-1 characters.
template<typename Put>
void writeLiteral(const QString &text, Put &&put)
{
    static const char digits[] = "0123456789abcdef";
    put(QLatin1String("\""));
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    for (const QChar *at = begin; at != end; ++at) {
        const char16_t c = at->unicode();
        switch (c) {
        case u'"': put(QLatin1String("\\\"")); continue;
        case u'\\': put(QLatin1String("\\\\")); continue;
        case u'\b': put(QLatin1String("\\b")); continue;
        case u'\f': put(QLatin1String("\\f")); continue;
        case u'\n': put(QLatin1String("\\n")); continue;
        case u'\r': put(QLatin1String("\\r")); continue;
        case u'\t': put(QLatin1String("\\t")); continue;
        default: break;
        }
        if (c < 0x20) {
            const char escape[] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 0xf]};
            put(QLatin1String(escape, sizeof escape));
        } else if (QChar::isHighSurrogate(c) && at + 1 != end && at[1].isLowSurrogate()) {
            put(*at);
            put(*++at);
        } else if (QChar::isSurrogate(c)) {
            put(QChar(QChar::ReplacementCharacter));
        } else {
            put(*at);
        }
    }
    put(QLatin1String("\""));
}

} // namespace

QString HtmlViewer::scriptString(const QString &text)
{
    // The literal is one JSON string as QJsonDocument writes it (the engine
    // reads U+2028 and U+2029 in literals too); a lone half of a surrogate
    // pair becomes U+FFFD, as in UTF-8. It is measured first and then written
    // into place: a document of megabytes went through a JSON document, and
    // then through appends, for a tenth of a second and more.
    qsizetype length = 0;
    const auto measure = [&length](const auto &piece) {
        if constexpr (std::is_same_v<std::decay_t<decltype(piece)>, QChar>)
            ++length;
        else
            length += piece.size();
    };
    writeLiteral(text, measure);
    QString literal(length, Qt::Uninitialized);
    QChar *out = literal.data();
    const auto write = [&out](const auto &piece) {
        if constexpr (std::is_same_v<std::decay_t<decltype(piece)>, QChar>) {
            *out++ = piece;
        } else {
            for (const char c : piece)
                *out++ = QLatin1Char(c);
        }
    };
    writeLiteral(text, write);
    return literal;
}

namespace {

QWebEngineProfile *makeProfile()
{
    auto *made = new QWebEngineProfile(QCoreApplication::instance()); // off the record: no name, nothing on disk
    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("marvolin-host-bridge"));
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    bridge.setRunsOnSubFrames(false);
    bridge.setSourceCode(bridgeScript());
    made->scripts()->insert(bridge);
    QWebEngineSettings *settings = made->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // Window requests reach createWindow, which opens none by itself.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    PageScheme::install(made);
    return made;
}

} // namespace

QWebEngineProfile *HtmlViewer::sharedProfile(Renderer renderer)
{
    // The engine never lets pages of two profiles share a renderer process.
    static QWebEngineProfile *shared = makeProfile();
    static QWebEngineProfile *apart = nullptr;
    if (renderer == Renderer::Shared)
        return shared;
    if (apart == nullptr)
        apart = makeProfile();
    return apart;
}

HtmlViewer::HtmlViewer(QWidget *parent, Renderer renderer)
    : QWebEngineView(parent)
{
    auto *page = new HtmlViewerPage(sharedProfile(renderer), this);
    setPage(page);
    m_host = new HtmlViewerHost(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("marvolinHost"), m_host);
    page->setWebChannel(m_channel);

    connect(page, &QWebEnginePage::loadStarted, this, [this]() {
        m_loadAsked = true;
        UnhandledExceptions::guard([this]() { documentBegin(url()); });
    });
    connect(page, &QWebEnginePage::loadProgress, this, [this](int percent) {
        UnhandledExceptions::guard([this, percent]() { documentProgressChanged(url(), percent); });
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        UnhandledExceptions::guard([this, ok]() {
            if (!ok) {
                loadError(url());
                return;
            }
            // A page whose document folder changed while it loaded moves to
            // the address of the new folder.
            if (m_site && !m_site->isPage(url()) && isShownPage(url()))
                moveToPageAddress();
            if (isShownPage(url()))
                m_shownPageComplete = true;
            documentComplete(url());
            Q_EMIT documentCompleted(url());
        });
    });
}

HtmlViewer::~HtmlViewer() = default;

void HtmlViewer::showPage(const Page &page)
{
    // The site of the page shown before stops serving now; whatever that page
    // still asks for fails.
    delete std::exchange(m_site, new PageSite(page.html, page.policy, page.documentFolder, this));
    m_loadedPage = QUrl();
    m_shownPageComplete = false;
    m_loadAsked = true;
    load(m_site->pageUrl());
}

void HtmlViewer::setDocumentFolder(const QString &folder)
{
    if (!m_site || m_site->documentFolder() == folder)
        return;
    m_site->setDocumentFolder(folder);
    moveToPageAddress();
}

void HtmlViewer::moveToPageAddress()
{
    executeJavaScript(QStringLiteral("history.replaceState(history.state, '', %1);")
                          .arg(scriptString(m_site->pageUrl().toString(QUrl::FullyEncoded))));
}

void HtmlViewer::handleEditMenu()
{
    const QList<QPair<const char *, QWebEnginePage::WebAction>> editActions{
        {"EditCut", QWebEnginePage::Cut},
        {"EditCopy", QWebEnginePage::Copy},
        {"EditPaste", QWebEnginePage::Paste},
        {"EditSelectAll", QWebEnginePage::SelectAll},
    };
    for (const auto &[name, action] : editActions) {
        MenuHandlers::AddMenuHandler(this, QLatin1String(name), [this, action = action]() {
            triggerPageAction(action);
            return true;
        });
    }
}

bool HtmlViewer::isShownPage(const QUrl &url) const
{
    return m_site && m_site->isPage(url, true);
}

bool HtmlViewer::isShownPageLoading(const QUrl &url, bool isMainFrame, bool userInitiated) const
{
    return isMainFrame && !userInitiated && !m_shownPageComplete && isShownPage(url);
}

QUrl HtmlViewer::loadedPage() const
{
    return m_site ? m_site->pageUrl() : m_loadedPage;
}

void HtmlViewer::loadPage(const QString &file)
{
    delete std::exchange(m_site, nullptr);
    m_loadedPage = QUrl::fromLocalFile(file);
    m_loadAsked = true;
    load(m_loadedPage);
}

void HtmlViewer::loadPageText(const QString &html, const QString &baseFolder)
{
    const QUrl base = QUrl::fromLocalFile(QDir(baseFolder).absolutePath() + QLatin1Char('/'));
    const QByteArray bytes = html.toUtf8();
    // setHtml() refuses pages of 2 MB and more; those go through a private file.
    if (bytes.size() < 2 * 1024 * 1024 - 4096) {
        delete std::exchange(m_site, nullptr);
        m_loadedPage = base;
        m_loadAsked = true;
        setHtml(html, base);
        return;
    }
    const QString name = QStringLiteral("page-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".html");
    const PrivateFiles::Written written = PrivateFiles::write(PrivateFiles::Folder::Shared, name, bytes);
    if (!written.error.isEmpty())
        return;
    loadPage(written.file);
}

// Whether the view has been asked to load a page. Until then the engine's
// page holds only an empty document that the first load replaces, and
// anything asked of it (a script) would start a renderer process for that
// empty document alone: a view that is made but never shown, like the Home
// document's behind a document opened at once, costs no process.
bool HtmlViewer::hasPage() const
{
    return m_loadAsked;
}

void HtmlViewer::executeJavaScript(const QString &script)
{
    if (hasPage())
        page()->runJavaScript(script);
}

QVariant HtmlViewer::executeJavaScriptSync(const QString &script, int timeoutMs, QEventLoop::ProcessEventsFlags flags)
{
    if (!hasPage())
        return {};
    QEventLoop loop;
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    QPointer<QEventLoop> guardedLoop(&loop);
    page()->runJavaScript(script, [state, guardedLoop](const QVariant &value) {
        state->first = true;
        state->second = value;
        if (guardedLoop)
            guardedLoop->quit();
    });
    if (!state->first) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec(flags);
    }
    return state->first ? state->second : QVariant();
}

void HtmlViewer::setUserAgent(const QString &userAgent)
{
    page()->profile()->setHttpUserAgent(userAgent);
}

void HtmlViewer::printPageToPdf(const QString &file)
{
    QPointer<HtmlViewer> self(this);
    const int print = ++m_print;
    page()->printToPdf([self, file, print](const QByteArray &pdf) {
        if (self && self->m_print == print)
            self->finishPrint(pdf.isEmpty() ? QStringLiteral("The page could not be printed.") : FileWriting::replaceWhole(file, pdf));
    }, PageSetup::defaultLayout());
}

void HtmlViewer::printPage(QPrinter *printer)
{
    // Where the PDF can go to the printer as it is, text stays text and
    // drawings stay drawings.
    const PrinterJob::Job job = PrinterJob::describe(*printer);
    if (!job.toFile && !PrinterJob::serviceAvailable()) {
        printOnPrinter(printer);
        return;
    }
    QPointer<HtmlViewer> self(this);
    const int print = ++m_print;
    page()->printToPdf([self, job, print](const QByteArray &pdf) {
        if (!self || self->m_print != print)
            return;
        if (pdf.isEmpty()) {
            self->finishPrint(QStringLiteral("The page could not be printed."));
            return;
        }
        PrinterJob::submit(job, pdf, self, [self, print](const QString &failure) {
            if (self && self->m_print == print)
                self->finishPrint(failure);
        });
    }, PageSetup::withMinimumMargins(printer->pageLayout()), printer->pageRanges());
}

void HtmlViewer::printOnPrinter(QPrinter *printer)
{
    // The engine's own printing: a picture of each page, painted on the
    // printer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    const int number = ++m_print;
    *connection = connect(this, &QWebEngineView::printFinished, this, [this, connection, number](bool success) {
        QObject::disconnect(*connection);
        if (m_print == number)
            finishPrint(success ? QString() : QStringLiteral("Printing failed."));
    });
    print(printer);
}

void HtmlViewer::cancelPrint()
{
    ++m_print;
    UnhandledExceptions::guard([&]() { Q_EMIT printFinished(false, QString()); });
}

void HtmlViewer::finishPrint(const QString &failure)
{
    UnhandledExceptions::guard([&]() {
        if (failure.isEmpty())
            printComplete();
        else
            printError(failure);
        Q_EMIT printFinished(failure.isEmpty(), failure);
    });
}

QString HtmlViewer::dispatchRequest(const QString &method, const QVariantList &parameters)
{
    if (!acceptsRequestsFrom(page()->url()))
        return {};
    return javaScriptRequest(method, parameters);
}

bool HtmlViewer::cancelLoad(const QUrl &, bool, bool) { return false; }
HtmlViewer *HtmlViewer::newWindow(const QUrl &) { return nullptr; }
void HtmlViewer::documentBegin(const QUrl &) {}
void HtmlViewer::documentProgressChanged(const QUrl &, int) {}
void HtmlViewer::documentComplete(const QUrl &) {}
void HtmlViewer::loadError(const QUrl &) {}
QString HtmlViewer::javaScriptRequest(const QString &, const QVariantList &) { return {}; }
bool HtmlViewer::userInput(QEvent *) { return false; }
bool HtmlViewer::keyDown(QKeyEvent *) { return false; }
void HtmlViewer::keyUp(QKeyEvent *) {}
void HtmlViewer::focusReceived() {}
void HtmlViewer::focusLost() {}
void HtmlViewer::printComplete() {}
void HtmlViewer::printError(const QString &) {}

bool HtmlViewer::acceptsRequestsFrom(const QUrl &pageUrl) const
{
    if (m_site)
        return isShownPage(pageUrl);
    return !m_loadedPage.isEmpty() && withoutFragment(pageUrl) == withoutFragment(m_loadedPage);
}

void HtmlViewer::childEvent(QChildEvent *event)
{
    QWebEngineView::childEvent(event);
    if (event->added() || event->polished())
        QTimer::singleShot(0, this, &HtmlViewer::watchFocusProxy);
}

void HtmlViewer::watchFocusProxy()
{
    QWidget *proxy = focusProxy();
    if (!proxy || proxy == m_watchedProxy)
        return;
    if (m_watchedProxy)
        m_watchedProxy->removeEventFilter(this);
    m_watchedProxy = proxy;
    proxy->installEventFilter(this);
}

bool HtmlViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedProxy) {
        bool handled = false;
        UnhandledExceptions::guard([&]() {
            switch (event->type()) {
            case QEvent::KeyPress:
                handled = userInput(event) || keyDown(static_cast<QKeyEvent *>(event));
                break;
            case QEvent::KeyRelease:
                handled = userInput(event);
                if (!handled)
                    keyUp(static_cast<QKeyEvent *>(event));
                break;
            case QEvent::InputMethod:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                handled = userInput(event);
                break;
            case QEvent::FocusIn:
                focusReceived();
                break;
            case QEvent::FocusOut:
                focusLost();
                break;
            default:
                break;
            }
        });
        if (handled)
            return true;
    }
    return QWebEngineView::eventFilter(watched, event);
}

#include "htmlviewer.moc"
