/*
 * Feeds the chat page with scripts and decides which requests from the page are carried out.
 * AddMessage and ClearMessages run a script directly while nothing waits; otherwise it joins
 * m_requests, which sendNext empties one script per event-loop turn. A long message enters the
 * queue as a future still being computed, and m_watcher calls sendNext when it is done. Links from
 * the page and new-window requests meet in openLink.
 */
#include "agent/chatviewer.h"

#include "agent/chatpage.h"
#include "platform/deferredcall.h"
#include "platform/pagescheme.h"
#include "platform/specialfolders.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QTimer>
#include <QtConcurrent>

ChatViewer::ChatViewer(QWidget *parent)
    : HtmlViewer(parent)
    , m_watcher(new QFutureWatcher<QStringList>(this))
{
    connect(m_watcher, &QFutureWatcherBase::finished, this, &ChatViewer::sendNext);
    loadChatPage();
}

ChatViewer::~ChatViewer() = default;

void ChatViewer::loadChatPage()
{
    Page page;
    page.html = ChatPage::buildDocument(SpecialFolders::resources());
    page.policy = ChatPage::policy();
    showPage(page);
}

void ChatViewer::AddMessage(const QString &source, const QString &content)
{
    // A short message with none waiting goes at once, as it always did.
    if (content.size() <= partLength && m_requests.isEmpty() && m_running.isEmpty()) {
        // Going straight to the page is right only with an empty queue; otherwise a short message
        // would overtake a long one still being prepared.
        executeJavaScript(ChatPage::addMessageScript(source, content));
        return;
    }
    send(content.size() <= partLength ? QtFuture::makeReadyFuture(QStringList{ChatPage::addMessageScript(source, content)})
                                      : QtConcurrent::run(&ChatPage::addMessageScripts, source, content, partLength));
}

void ChatViewer::ClearMessages()
{
    // Clearing obeys the same order: run too early, it would miss messages still queued, which
    // would then appear after it.
    if (m_requests.isEmpty() && m_running.isEmpty())
        executeJavaScript(ChatPage::clearMessagesScript());
    else
        send(QtFuture::makeReadyFuture(QStringList{ChatPage::clearMessagesScript()}));
}

void ChatViewer::send(const QFuture<QStringList> &scripts)
{
    m_requests.enqueue(scripts);
    sendNext();
}

void ChatViewer::sendNext()
{
    // The next request is taken only when the scripts of the current one are used up. An
    // unfinished head stays in the queue, so messages added meanwhile line up behind it.
    if (m_running.isEmpty()) {
        if (m_requests.isEmpty())
            return;
        if (!m_requests.head().isFinished()) {
            // Its finishing calls again.
            m_watcher->setFuture(m_requests.head());
            return;
        }
        m_running = m_requests.dequeue().result();
    }
    // A turn already asked for will carry on from here; running a script now as well would put two
    // into one turn.
    if (m_turnAsked || m_running.isEmpty())
        return;
    executeJavaScript(m_running.takeFirst());
    if (m_running.isEmpty() && m_requests.isEmpty())
        return;
    // The rest on later turns, with the interface's own events between them.
    m_turnAsked = true;
    QTimer::singleShot(0, this, [this]() {
        // Reset before the call, or sendNext would return at its own check and the queue would
        // stall.
        m_turnAsked = false;
        sendNext();
    });
}

bool ChatViewer::isOwnPage(const QUrl &url) const
{
    return site() && site()->isPage(url, true);
}

void ChatViewer::documentComplete(const QUrl &url)
{
    if (!isOwnPage(url))
        return;
    // Set before the signal, so cancelLoad already refuses every navigation when listeners hear of
    // Opening.
    m_pageComplete = true;
    Q_EMIT Opening();
}

bool ChatViewer::cancelLoad(const QUrl &url, bool isMainFrame, bool userInitiated)
{
    // The page loads once and turns into nothing else, itself neither: its
    // links (clicked, middle-clicked or followed from the keyboard) reach
    // openLink() through the page's own handling, and every navigation just
    // stops.
    return !(isMainFrame && !m_pageComplete && !userInitiated && isOwnPage(url));
}

HtmlViewer *ChatViewer::newWindow(const QUrl &url)
{
    // The address goes to openLink, and the null result means no viewer is supplied for it.
    deferCall(this, 0, [this, url]() { openLink(url); });
    return nullptr;
}

QString ChatViewer::javaScriptRequest(const QString &method, const QVariantList &parameters)
{
    // Only the first parameter is used, and an unknown method name does nothing.
    if (parameters.isEmpty())
        return {};
    const QString value = parameters.first().toString();
    if (method == QLatin1String("linkPressed"))
        openLink(QUrl(value, QUrl::StrictMode));
    else if (method == QLatin1String("copyText"))
        QGuiApplication::clipboard()->setText(value);
    return {};
}

bool ChatViewer::isOpenableLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The host test refuses forms such as "https:page", which have the right scheme but name no
    // server.
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void ChatViewer::openLink(const QUrl &url)
{
    if (isOpenableLink(url))
        QDesktopServices::openUrl(url);
}
