#include "preview/previewpage.h"

#include "platform/htmlviewer.h"
#include "platform/pagescheme.h"
#include "platform/runtimeexception.h"
#include "platform/textparts.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace PreviewPage {
namespace {

// The element the page keeps the Markdown in, once the host has sent it.
const QString payloadElement = QStringLiteral("id=\"raw-markdown-payload\"");

// The page template, read once per resources folder.
QString pageTemplate(const QString &resourcesFolder)
{
    static QHash<QString, QString> templates;
    const QString file = QDir(resourcesFolder).filePath(QStringLiteral("preview/preview.html"));
    auto found = templates.constFind(file);
    if (found != templates.constEnd())
        return *found;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw RuntimeException(QStringLiteral("The preview page template %1 cannot be read: %2").arg(file, in.errorString()));
    const QString text = QString::fromUtf8(in.readAll()).trimmed();
    if (!text.contains(payloadElement))
        throw RuntimeException(QStringLiteral("The preview page template %1 is damaged.").arg(file));
    templates.insert(file, text);
    return text;
}

// Calls `call` of the page's `object` with `options`, a script object
// literal. Before the page has loaded there is nothing to act on.
QString callScript(const QString &object, const QString &call, const QString &options)
{
    QString made;
    made.reserve(options.size() + object.size() + call.size() + 64);
    made += QLatin1String("(function() {  let options = ");
    made += options;
    made += QLatin1String(";  window.");
    made += object;
    made += QLatin1String("?.");
    made += call;
    made += QLatin1String("(options);})();");
    return made;
}

QString script(const QString &call, const QJsonObject &options, const QString &object = QStringLiteral("marvolinPreview"))
{
    return callScript(object, call, QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact)));
}

// The same with a text of megabytes among the options, under `textKey`: it
// goes in as a literal of its own, written many times quicker than through
// the JSON document, and copied once.
QString scriptWithText(const QString &call, const QJsonObject &options, const QString &textKey, const QString &text)
{
    QString json = QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact));
    const QString literal = HtmlViewer::scriptString(text);
    json.chop(1);
    json.reserve(json.size() + textKey.size() + literal.size() + 8);
    if (!options.isEmpty())
        json += QLatin1Char(',');
    json += HtmlViewer::scriptString(textKey);
    json += QLatin1Char(':');
    json += literal;
    json += QLatin1Char('}');
    return callScript(QStringLiteral("marvolinPreview"), call, json);
}

} // namespace

QString HTMLEncode(const QString &text)
{
    QString encoded;
    encoded.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': encoded += QLatin1String("&amp;"); break;
        case '<': encoded += QLatin1String("&lt;"); break;
        case '>': encoded += QLatin1String("&gt;"); break;
        case '"': encoded += QLatin1String("&quot;"); break;
        case '\'': encoded += QLatin1String("&#39;"); break;
        default: encoded += c; break;
        }
    }
    return encoded;
}

QString buildDocument(const QString &resourcesFolder)
{
    QString page = pageTemplate(resourcesFolder);
    page.replace(QLatin1String("{{WEB}}"), HTMLEncode(PageScheme::resource(QStringLiteral("web"))));
    page.replace(QLatin1String("{{PREVIEW}}"), HTMLEncode(PageScheme::resource(QStringLiteral("preview"))));
    return page;
}

QString policy()
{
    return QStringLiteral("default-src 'none'; script-src 'self'; worker-src 'self'; style-src 'self' 'unsafe-inline'; "
                          "img-src 'self' data: https: http:; font-src 'self' data:; media-src 'self' https: http:; "
                          "form-action 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'");
}

QString updateScript(const QString &markdown, qsizetype from)
{
    // A script of megabytes holds the page while it is read: a long text goes
    // in pieces, the first small enough to show the first screen soon.
    const qsizetype firstPiece = 128 * 1024;
    const qsizetype piece = 512 * 1024;
    if (from == 0 && markdown.size() <= piece)
        return scriptWithText(QStringLiteral("update"), {}, QStringLiteral("content"), markdown);
    from = std::clamp<qsizetype>(from, 0, markdown.size());
    // A piece never cuts a character in two: each must reach the page as a
    // valid string.
    const qsizetype end = TextParts::partEnd(markdown, from, from == 0 ? firstPiece : piece);
    const QString content = markdown.mid(from, end - from);
    if (from == 0)
        return scriptWithText(QStringLiteral("update"), {{QStringLiteral("length"), markdown.size()}}, QStringLiteral("content"), content);
    return scriptWithText(QStringLiteral("append"), {{QStringLiteral("from"), from}}, QStringLiteral("content"), content);
}

QString editScript(const QString &before, const QString &after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < shorter && before.at(start) == after.at(start))
        ++start;
    qsizetype end = 0;
    while (end < shorter - start && before.at(before.size() - 1 - end) == after.at(after.size() - 1 - end))
        ++end;
    // A change never cuts a character in two: its text must reach the page
    // as a valid string.
    if (start > 0 && before.at(start - 1).isHighSurrogate())
        --start;
    if (end > 0 && before.at(before.size() - end).isLowSurrogate())
        --end;
    return editScript(start, before.size() - start - end, before.size(), after.mid(start, after.size() - start - end));
}

QString editScript(qsizetype start, qsizetype removed, qsizetype length, const QString &inserted)
{
    return scriptWithText(QStringLiteral("edit"),
                          {{QStringLiteral("start"), start}, {QStringLiteral("removed"), removed}, {QStringLiteral("length"), length}},
                          QStringLiteral("inserted"), inserted);
}

QString refreshScript()
{
    return script(QStringLiteral("refresh"), {});
}
QString searchScript(const QString &keywords)
{
    // mark.js takes the whole object as its options: every word of the list is
    // one phrase, blanks included.
    return script(QStringLiteral("search"),
                  {{QStringLiteral("keyword"), QJsonArray::fromStringList(keywords.split(QLatin1Char(',')))},
                   {QStringLiteral("mark"), QStringLiteral("span")},
                   {QStringLiteral("className"), QStringLiteral("search-match")},
                   {QStringLiteral("separateWordSearch"), false}});
}

QString searchClearScript()
{
    return script(QStringLiteral("clearSearch"), {});
}

QString scrollToHitScript(int index)
{
    return script(QStringLiteral("scrollToHit"), {{QStringLiteral("index"), index}});
}

QString scrollToAnchorScript(const QString &id, const QString &slug)
{
    QJsonObject options{{QStringLiteral("anchor"), id}};
    if (!slug.isEmpty() && slug != id)
        options.insert(QStringLiteral("slug"), slug);
    return script(QStringLiteral("scrollToAnchor"), options);
}

QString toHtmlScript(const QString &id)
{
    return script(QStringLiteral("sendHtml"), {{QStringLiteral("id"), id}});
}

QString preparePrintScript(int id)
{
    return script(QStringLiteral("preparePrint"), {{QStringLiteral("id"), id}});
}

QString cancelPrintScript()
{
    return script(QStringLiteral("cancelPrint"), {});
}

QString appearanceScript(bool dark)
{
    return script(QStringLiteral("set"), {{QStringLiteral("appearance"), appearanceName(dark)}}, QStringLiteral("marvolinTheme"));
}

QString appearanceName(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace PreviewPage
