/*
 * Sorts link addresses by scheme, shortens them for display, and turns a relative link into a path
 * on disk. kindOf settles the page's own scheme and "recent" from the text alone and leaves the
 * rest to leavesProgram, which holds the web and mail rules. No state is kept between calls.
 */
#include "preview/previewlinks.h"

#include "platform/pagescheme.h"
#include "platform/textparts.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace PreviewLinks {

Kind kindOf(const QString &address)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    const QString scheme = colon < 0 ? QString() : address.left(colon);
    // Both schemes are matched before a QUrl is built, so what follows the colon need not pass
    // strict URL parsing.
    if (scheme.compare(PageScheme::name(), Qt::CaseInsensitive) == 0)
        return Kind::Page;
    if (scheme.compare(QLatin1String("recent"), Qt::CaseInsensitive) == 0)
        return Kind::Recent;
    return leavesProgram(QUrl(address, QUrl::StrictMode)) ? Kind::External : Kind::Refused;
}

namespace {

// An address has no blanks to wrap at: it is shown in lines of its own
// length, each character kept whole.
QString inLines(const QString &text)
{
    constexpr qsizetype lineLength = 80;
    return TextParts::wholeCharacters(text, lineLength).join(QLatin1Char('\n'));
}

} // namespace

QString shownAddress(const QString &address)
{
    if (address.size() <= MaximumShownAddress)
        return inLines(address);
    // An address of 1000 units keeps its first 240 and last 40. The two never overlap, as only
    // addresses above 300 units get here.
    qsizetype head = MaximumShownAddress - 60;
    qsizetype tail = 40;
    // A character of two code units stays whole on either side.
    if (address.at(head - 1).isHighSurrogate())
        --head;
    if (address.at(address.size() - tail).isLowSurrogate())
        --tail;
    return inLines(address.left(head) + QStringLiteral("\u2026") + address.right(tail))
           + QStringLiteral("\n(shortened: the address is %1 characters long)").arg(address.size());
}

bool leavesProgram(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme != QLatin1String("mailto"))
        return false;
    // A mail program may attach the file such a parameter names.
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // Names are compared decoded and trimmed, so "%41ttach" counts as "attach"; the value
        // plays no part.
        const QString name = item.first.trimmed();
        if (name.compare(QLatin1String("attach"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("attachment"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

QString walk(const QString &documentFolder, const QString &linkPath)
{
    if (documentFolder.isEmpty())
        return {};
    QString current = QDir::cleanPath(documentFolder);
    const QStringList parts = linkPath.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // A leading "/" gives an empty part, so "/a.md" is still looked up below the document's
        // folder.
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (current == QLatin1String("/"))
                return {};
            current = QFileInfo(current).path();
            continue;
        }
        const QString child = current == QLatin1String("/") ? QLatin1Char('/') + part : current + QLatin1Char('/') + part;
        // Each step must exist before a later ".." may leave it: "gone/../a.md" fails when "gone"
        // is missing, though cleaning the text first would hide that.
        if (!QFileInfo::exists(child))
            return {};
        current = child;
    }
    return current;
}

} // namespace PreviewLinks
