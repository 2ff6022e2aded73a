#include "agent/chatviewer.h"

#include "agent/chatpage.h"
#include "platform/deferredcall.h"
#include "platform/privatefiles.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"
#include "preview/previewpage.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QUuid>

ChatViewer::ChatViewer(QWidget *parent)
    : HtmlViewer(parent)
{
    loadChatPage();
}

ChatViewer::~ChatViewer()
{
    if (!m_pageFile.isEmpty())
        QFile::remove(m_pageFile);
}

void ChatViewer::loadChatPage()
{
    ChatPage::Setup setup;
    setup.resourcesFolder = SpecialFolders::resources();
    setup.nonce = PreviewPage::newNonce();
    const QString page = ChatPage::buildDocument(setup);

    const QString name = QStringLiteral("chat-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".html");
    const PrivateFiles::Written written = PrivateFiles::write(PrivateFiles::Folder::Shared, name, page.toUtf8());
    if (!written.error.isEmpty())
        throw RuntimeException(QStringLiteral("The chat page cannot be written: %1").arg(written.error));
    m_pageFile = written.file;
    loadPage(m_pageFile);
}

void ChatViewer::AddMessage(const QString &source, const QString &content)
{
    executeJavaScript(ChatPage::addMessageScript(source, content));
}

void ChatViewer::ClearMessages()
{
    executeJavaScript(ChatPage::clearMessagesScript());
}

bool ChatViewer::isOwnPage(const QUrl &url) const
{
    return !loadedPage().isEmpty() && url.adjusted(QUrl::RemoveFragment) == loadedPage().adjusted(QUrl::RemoveFragment);
}

void ChatViewer::documentComplete(const QUrl &url)
{
    if (isOwnPage(url))
        Q_EMIT Opening();
}

bool ChatViewer::cancelLoad(const QUrl &url, bool isMainFrame, bool)
{
    // The page turns into nothing else: its links reach the host through the
    // page's own click handling, and every other navigation just stops.
    return !(isMainFrame && isOwnPage(url));
}

HtmlViewer *ChatViewer::newWindow(const QUrl &url)
{
    deferCall(this, 0, [this, url]() { openLink(url); });
    return nullptr;
}

QString ChatViewer::javaScriptRequest(const QString &method, const QVariantList &parameters)
{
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
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void ChatViewer::openLink(const QUrl &url)
{
    if (isOpenableLink(url))
        QDesktopServices::openUrl(url);
}
