#include "preview/previewpage.h"

#include "platform/pagescheme.h"
#include "platform/runtimeexception.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace PreviewPage {
namespace {

const QString payloadMarker = QStringLiteral("{{PAYLOAD}}");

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
    if (!text.contains(payloadMarker))
        throw RuntimeException(QStringLiteral("The preview page template %1 is damaged.").arg(file));
    templates.insert(file, text);
    return text;
}

QString script(const QString &call, const QJsonObject &options, const QString &object = QStringLiteral("marvolinPreview"))
{
    const QString json = QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact));
    // Before the page has loaded there is nothing to act on.
    return QStringLiteral("(function() {  let options = %1;  window.%3?.%2(options);})();").arg(json, call, object);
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

QString withLineFeeds(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QString buildDocument(const QString &markdown, const QString &resourcesFolder)
{
    QString page = pageTemplate(resourcesFolder);
    page.replace(QLatin1String("{{WEB}}"), HTMLEncode(PageScheme::resource(QStringLiteral("web"))));
    page.replace(QLatin1String("{{PREVIEW}}"), HTMLEncode(PageScheme::resource(QStringLiteral("preview"))));
    // The payload goes in last, so nothing in the document is ever taken for
    // a placeholder.
    const qsizetype at = page.indexOf(payloadMarker);
    return page.left(at) + HTMLEncode(markdown) + page.mid(at + payloadMarker.size());
}

QString policy()
{
    return QStringLiteral("default-src 'none'; script-src 'self'; worker-src 'self'; style-src 'self' 'unsafe-inline'; "
                          "img-src 'self' data: https: http:; font-src 'self' data:; media-src 'self' https: http:; "
                          "form-action 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'");
}

QString updateScript(const QString &markdown)
{
    return script(QStringLiteral("update"), {{QStringLiteral("content"), markdown}});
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
    return script(QStringLiteral("edit"),
                  {{QStringLiteral("start"), start},
                   {QStringLiteral("removed"), before.size() - start - end},
                   {QStringLiteral("inserted"), after.mid(start, after.size() - start - end)},
                   {QStringLiteral("length"), before.size()}});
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

QString scrollToAnchorScript(const QString &id)
{
    return script(QStringLiteral("scrollToAnchor"), {{QStringLiteral("anchor"), id}});
}

QString toHtmlScript(const QString &id)
{
    return script(QStringLiteral("sendHtml"), {{QStringLiteral("id"), id}});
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
