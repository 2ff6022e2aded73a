#include "agent/chatpage.h"

#include "platform/runtimeexception.h"
#include "preview/previewpage.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace ChatPage {
namespace {

QString folderUrl(const QString &resourcesFolder, const QString &name)
{
    return QUrl::fromLocalFile(QDir(resourcesFolder).absoluteFilePath(name)).toString(QUrl::FullyEncoded);
}

// Only the page's own scripts run; a message can fetch nothing, submit
// nothing and embed nothing, and pictures come only from inside the message.
QString policy(const QString &nonce)
{
    return QStringLiteral("default-src 'none'; script-src 'nonce-%1'; style-src file: 'unsafe-inline'; img-src data:; "
                          "font-src data:; form-action 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'")
        .arg(nonce);
}

QString script(const QString &call, const QJsonObject &options)
{
    const QString json = QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact));
    return QStringLiteral("(function() {  let options = %1;  %2})();").arg(json, call);
}

} // namespace

QString buildDocument(const Setup &setup)
{
    const QString file = QDir(setup.resourcesFolder).filePath(QStringLiteral("chat/chat.html"));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw RuntimeException(QStringLiteral("The chat page template %1 cannot be read: %2").arg(file, in.errorString()));
    QString page = QString::fromUtf8(in.readAll());
    page.replace(QLatin1String("{{POLICY}}"), PreviewPage::HTMLEncode(policy(setup.nonce)));
    page.replace(QLatin1String("{{WEB}}"), PreviewPage::HTMLEncode(folderUrl(setup.resourcesFolder, QStringLiteral("web"))));
    page.replace(QLatin1String("{{CHAT}}"), PreviewPage::HTMLEncode(folderUrl(setup.resourcesFolder, QStringLiteral("chat"))));
    page.replace(QLatin1String("{{NONCE}}"), PreviewPage::HTMLEncode(setup.nonce));
    return page;
}

QString addMessageScript(const QString &source, const QString &content)
{
    // The page shows the source as given and picks its look by the lower case.
    return script(QStringLiteral("addMessage(options.source, options.content);"),
                  {{QStringLiteral("source"), source.toLower()}, {QStringLiteral("content"), content}});
}

QString clearMessagesScript()
{
    return script(QStringLiteral("clearMessages();"), {});
}

} // namespace ChatPage
