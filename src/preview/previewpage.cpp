#include "preview/previewpage.h"

#include "platform/privatefiles.h"
#include "platform/runtimeexception.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QUuid>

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

QString folderUrl(const QString &folder)
{
    QString path = QDir(folder).absolutePath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// Page scripts run only with the page's nonce. Nothing the document brings
// may run, submit a form, embed a frame or plug-in, or fetch anything from the
// web but pictures and media.
QString policy(const QString &nonce)
{
    return QStringLiteral("default-src 'none'; script-src 'nonce-%1'; style-src file: 'unsafe-inline'; "
                          "img-src file: data: https: http:; font-src file: data:; media-src file: https: http:; "
                          "form-action 'none'; frame-src 'none'; object-src 'none'; base-uri file:")
        .arg(nonce);
}

QString script(const QString &call, const QJsonObject &options)
{
    const QString json = QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact));
    // Before the page has loaded there is nothing to act on.
    return QStringLiteral("(function() {  let options = %1;  window.marvolinPreview?.%2(options);})();").arg(json, call);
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

QString newNonce()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toBase64());
}

QString buildDocument(const QString &markdown, const Setup &setup)
{
    QString page = pageTemplate(setup.resourcesFolder);
    const QString base = setup.documentFolder.isEmpty()
        ? QStringLiteral("<base>")
        : QStringLiteral("<base href=\"%1\">").arg(HTMLEncode(folderUrl(setup.documentFolder)));
    page.replace(QLatin1String("{{POLICY}}"), HTMLEncode(policy(setup.nonce)));
    page.replace(QLatin1String("{{BASE}}"), base);
    page.replace(QLatin1String("{{WEB}}"), HTMLEncode(folderUrl(QDir(setup.resourcesFolder).filePath(QStringLiteral("web"))).chopped(1)));
    page.replace(QLatin1String("{{PREVIEW}}"), HTMLEncode(folderUrl(QDir(setup.resourcesFolder).filePath(QStringLiteral("preview"))).chopped(1)));
    page.replace(QLatin1String("{{NONCE}}"), HTMLEncode(setup.nonce));
    // The payload goes in last, so nothing in the document is ever taken for
    // a placeholder.
    const qsizetype at = page.indexOf(payloadMarker);
    return page.left(at) + HTMLEncode(markdown) + page.mid(at + payloadMarker.size());
}

QString writeCurrent(const QString &page)
{
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".html");
    const PrivateFiles::Written written = PrivateFiles::write(PrivateFiles::Folder::Shared, name, page.toUtf8());
    if (!written.error.isEmpty())
        throw RuntimeException(QStringLiteral("The preview page cannot be written: %1").arg(written.error));
    return written.file;
}

QString updateScript(const QString &markdown, const QString &documentFolder)
{
    return script(QStringLiteral("update"),
                  {{QStringLiteral("content"), markdown},
                   {QStringLiteral("base"), documentFolder.isEmpty() ? QString() : folderUrl(documentFolder)}});
}

QString setBaseScript(const QString &documentFolder)
{
    return script(QStringLiteral("setBase"),
                  {{QStringLiteral("base"), documentFolder.isEmpty() ? QString() : folderUrl(documentFolder)}});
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

} // namespace PreviewPage
