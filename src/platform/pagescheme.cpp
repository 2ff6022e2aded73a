#include "platform/pagescheme.h"

#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <algorithm>

namespace {

const QByteArray schemeName = QByteArrayLiteral("marvolin");
const QString resourcesSegment = QStringLiteral("~app");

// The page stands this many folders deep in its site, so that a relative link
// that climbs out of the document's folder ("../notes/a.md") keeps its climbs
// in the address it resolves to. The first folder names the generation of the
// document folder, the others are "~".
const int pageDepth = 32;

bool &registered()
{
    static bool value = false;
    return value;
}

// The parts of an address's path, still percent-encoded; a trailing "/" gives
// an empty last part.
QStringList pathSegments(const QUrl &url)
{
    QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    return segments;
}

// The parts of an address's path, each decoded once.
QStringList decoded(const QStringList &segments)
{
    QStringList parts;
    for (const QString &segment : segments)
        parts << QUrl::fromPercentEncoding(segment.toUtf8());
    return parts;
}

// The file the decoded `parts` name inside `folder`, or nothing when they
// name something else: a part that climbs, a folder, a missing file, or a
// link that leads out of the folder. A part is a name as it stands ("a%41.md"
// is that name, not "aA.md"); one that holds a "/" names nothing.
QString fileInside(const QString &folder, const QStringList &parts)
{
    if (folder.isEmpty() || parts.isEmpty())
        return {};
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
            || part.contains(QLatin1Char('/')) || part.contains(QChar(0)))
            return {};
    }
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo target(QDir(folder).filePath(parts.join(QLatin1Char('/'))));
    const QString canonical = target.canonicalFilePath();
    if (root.isEmpty() || !target.isFile() || !canonical.startsWith(root + QLatin1Char('/')))
        return {};
    return canonical;
}

QByteArray contentTypeOf(const QString &file)
{
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(file, QMimeDatabase::MatchExtension);
    return type.isValid() ? type.name().toLatin1() : QByteArrayLiteral("application/octet-stream");
}

bool isScriptOrPage(const QByteArray &contentType)
{
    return contentType.contains("javascript") || contentType == "text/html";
}

// Answers `job` with `device`. Pages and scripts (a script may start a worker,
// which takes its policy from its own response) carry their policies as
// response headers.
void reply(QWebEngineUrlRequestJob *job, QByteArray contentType, QIODevice *device, const QStringList &policies)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    QMultiMap<QByteArray, QByteArray> headers;
    for (const QString &policy : policies)
        headers.insert(QByteArrayLiteral("Content-Security-Policy"), policy.toUtf8());
    job->setAdditionalResponseHeaders(headers);
    if (!policies.isEmpty())
        contentType += "; charset=utf-8";
#else
    // This engine has no call for response headers. Each line after the
    // content type's character set reaches the response as a header line of
    // its own, so that is where the policies go; the tests check that they
    // are in force.
    if (!policies.isEmpty()) {
        contentType += "; charset=utf-8";
        for (const QString &policy : policies)
            contentType += "\nContent-Security-Policy: " + policy.toUtf8();
    }
#endif
    job->reply(contentType, device);
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

// Serves every site of the scheme. Web engine requests arrive on the
// interface thread.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    static PageSchemeHandler *instance()
    {
        static PageSchemeHandler *handler = new PageSchemeHandler();
        return handler;
    }

    QHash<QString, PageSite *> sites;

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QUrl url = job->requestUrl();
        PageSite *site = sites.value(url.host());
        if (!site || job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        // The program loads the page (a request nobody initiated); everything
        // else only the site's own page may ask for.
        const QString initiator = job->initiator().toString(QUrl::FullyEncoded);
        const bool fromPage = initiator == site->origin();
        if (!fromPage && !(initiator.isEmpty() && site->isPage(url, true))) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        // Whatever a page's own policy allows, its scripts and workers are the
        // program's.
        const QString resources = site->origin() + QLatin1Char('/') + resourcesSegment + QLatin1Char('/');
        const QString sitePolicy = QStringLiteral("script-src %1 'unsafe-inline' 'unsafe-eval'; worker-src %1; "
                                                  "object-src 'none'; base-uri 'none'").arg(resources);

        if (site->isPage(url, true)) {
            auto *page = new QBuffer(job);
            page->setData(site->m_html);
            page->open(QIODevice::ReadOnly);
            QStringList policies{sitePolicy};
            if (!site->m_policy.isEmpty())
                policies << oneLine(site->m_policy);
            reply(job, QByteArrayLiteral("text/html"), page, policies);
            return;
        }

        const QStringList segments = pathSegments(url);
        QString file;
        if (!segments.isEmpty() && segments.first() == resourcesSegment) {
            file = fileInside(SpecialFolders::resources(), decoded(segments.mid(1)));
        } else if (const std::optional<QStringList> parts = site->documentParts(url)) {
            // Nothing above the document's folder: a climb is a ".." part.
            file = fileInside(site->m_documentFolder, *parts);
        }
        auto *content = new QFile(file, job);
        if (file.isEmpty() || !content->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const QByteArray type = contentTypeOf(file);
        reply(job, type, content, isScriptOrPage(type) ? QStringList{sitePolicy} : QStringList());
    }
};

namespace {

void addEngineFlag(const QByteArray &flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(flag))
        return;
    flags += (flags.isEmpty() ? "" : " ") + flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

// Every page of the scheme is the program's own, and pages are kept apart by
// their origins (each site a host of its own) and content policies, not by
// processes: one renderer process serves all those of a profile (the views
// that work apart have one of their own: see HtmlViewer). The engine would
// otherwise start a renderer for every page shown (the Home document's and
// each document's preview and editor, the chat), each holding its own copy
// of the engine's heap and caches. Pages of other sites (print pages from
// files, a remote release-notes page) are not put with them.
//
// Nor does the engine keep a second, unsandboxed process ready to start
// helpers without a sandbox from: it runs its network service inside the
// program, and what little else would come from there starts on its own.
// The renderers' process stays, sandboxed as before.
void shareRendererProcesses()
{
    addEngineFlag(QByteArrayLiteral("--process-per-site"));
    addEngineFlag(QByteArrayLiteral("--no-unsandboxed-zygote"));
}

} // namespace

namespace PageScheme {

QString name()
{
    return QString::fromLatin1(schemeName);
}

void registerScheme()
{
    if (registered())
        return;
    QWebEngineUrlScheme scheme(schemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // A secure context, like the files the pages used to come from. Not a
    // local scheme: a page of this scheme can load no file: address.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    shareRendererProcesses();
    registered() = true;
}

bool isRegistered()
{
    return registered();
}

QString resource(const QString &relativePath)
{
    QStringList parts;
    for (const QString &part : relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(part));
    return QLatin1Char('/') + resourcesSegment + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

void install(QWebEngineProfile *profile)
{
    if (!registered())
        throw RuntimeException(QStringLiteral("The program's URL scheme was not registered before the application started."));
    profile->installUrlSchemeHandler(schemeName, PageSchemeHandler::instance());
}

} // namespace PageScheme

PageSite::PageSite(const QString &html, const QString &policy, const QString &documentFolder, QObject *parent)
    : QObject(parent), m_html(html.toUtf8()), m_policy(policy), m_documentFolder(documentFolder)
{
    // A name nobody can guess, so that no page reaches another page's site.
    quint32 words[3];
    QRandomGenerator::system()->fillRange(words);
    m_host = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
    PageSchemeHandler::instance()->sites.insert(m_host, this);
}

PageSite::~PageSite()
{
    PageSchemeHandler::instance()->sites.remove(m_host);
}

QString PageSite::origin() const
{
    return PageScheme::name() + QStringLiteral("://") + m_host;
}

QString PageSite::pagePath(int generation) const
{
    return QStringLiteral("/~%1/").arg(generation) + QStringLiteral("~/").repeated(pageDepth - 1);
}

QUrl PageSite::pageUrl() const
{
    return QUrl(origin() + pagePath(m_generation));
}

bool PageSite::isGeneration(const QString &segment) const
{
    bool number = false;
    const int generation = segment.startsWith(QLatin1Char('~')) ? segment.mid(1).toInt(&number) : 0;
    return number && generation >= 1 && generation <= m_generation
        && segment == QStringLiteral("~%1").arg(generation);
}

bool PageSite::isPage(const QUrl &url, bool anyGeneration) const
{
    if (url.scheme() != PageScheme::name() || url.host() != m_host)
        return false;
    if (!anyGeneration)
        return url.path(QUrl::FullyEncoded) == pagePath(m_generation);
    const QStringList segments = pathSegments(url);
    if (segments.size() != pageDepth + 1 || !isGeneration(segments.first()) || !segments.last().isEmpty())
        return false;
    return std::all_of(segments.begin() + 1, segments.end() - 1, [](const QString &segment) { return segment == QLatin1String("~"); });
}

std::optional<QString> PageSite::documentPath(const QUrl &url) const
{
    const std::optional<QStringList> parts = documentParts(url);
    if (!parts)
        return std::nullopt;
    if (parts->size() == 1 && parts->first().isEmpty())
        return QString();
    return parts->join(QLatin1Char('/'));
}

std::optional<QStringList> PageSite::documentParts(const QUrl &url) const
{
    if (url.scheme() != PageScheme::name() || url.host() != m_host)
        return std::nullopt;
    const QStringList segments = pathSegments(url);
    if (!segments.isEmpty() && segments.first() == resourcesSegment)
        return std::nullopt;
    // The leading folders of the page's own address that are left: each one
    // missing is a climb. None left means an address written from the site's
    // root ("/setup.md"), which stands for the document's folder.
    int kept = 0;
    while (kept < pageDepth && kept < segments.size() - 1
           && (kept == 0 ? isGeneration(segments.first()) : segments.at(kept) == QLatin1String("~")))
        ++kept;
    QStringList parts;
    if (kept > 0) {
        for (int climb = kept; climb < pageDepth; ++climb)
            parts << QStringLiteral("..");
    }
    parts << decoded(segments.mid(kept));
    return parts;
}

void PageSite::setDocumentFolder(const QString &folder)
{
    m_documentFolder = folder;
    ++m_generation;
}
