/*
 * Produces the chat page's HTML, its content policy, and the scripts that call the page's
 * functions. Each script gets its arguments through one helper as a JSON object, so quotes or line
 * breaks in a message stay inside a string value. A long message becomes several holdMessagePart
 * scripts and one closing addHeldMessage script, which the caller must run in that order.
 */
#include "agent/chatpage.h"

#include "platform/pagescheme.h"
#include "platform/runtimeexception.h"
#include "platform/textparts.h"
#include "preview/previewpage.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace ChatPage {
namespace {

// Both values go in with one arg call, which does not search inserted text again: a message
// holding "%2" stays as it is. Two chained arg calls would put the call into the message.
QString script(const QString &call, const QJsonObject &options)
{
    const QString json = QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact));
    return QStringLiteral("(function() {  let options = %1;  %2})();").arg(json, call);
}

} // namespace

QString buildDocument(const QString &resourcesFolder)
{
    const QString file = QDir(resourcesFolder).filePath(QStringLiteral("chat/chat.html"));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw RuntimeException(QStringLiteral("The chat page template %1 cannot be read: %2").arg(file, in.errorString()));
    QString page = QString::fromUtf8(in.readAll());
    page.replace(QLatin1String("{{WEB}}"), PreviewPage::HTMLEncode(PageScheme::resource(QStringLiteral("web"))));
    page.replace(QLatin1String("{{CHAT}}"), PreviewPage::HTMLEncode(PageScheme::resource(QStringLiteral("chat"))));
    return page;
}

QString policy()
{
    return QStringLiteral("default-src 'none'; script-src 'self'; style-src 'self'; img-src data:; "
                          "font-src data:; form-action 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'");
}

QString addMessageScript(const QString &source, const QString &content)
{
    // The page shows the source as given and picks its look by the lower case.
    return script(QStringLiteral("addMessage(options.source, options.content);"),
                  {{QStringLiteral("source"), source.toLower()}, {QStringLiteral("content"), content}});
}

QStringList addMessageScripts(const QString &source, const QString &content, qsizetype partLength)
{
    // A message of exactly partLength characters still goes as one script.
    if (content.size() <= partLength)
        return {addMessageScript(source, content)};
    QStringList scripts;
    for (const QString &part : TextParts::wholeCharacters(content, partLength))
        scripts << script(QStringLiteral("holdMessagePart(options.part);"), {{QStringLiteral("part"), part}});
    // Only this last script names the source. The parts carry bare text, so scripts of two
    // messages must not be interleaved.
    scripts << script(QStringLiteral("addHeldMessage(options.source);"), {{QStringLiteral("source"), source.toLower()}});
    return scripts;
}

QString clearMessagesScript()
{
    return script(QStringLiteral("clearMessages();"), {});
}

} // namespace ChatPage
