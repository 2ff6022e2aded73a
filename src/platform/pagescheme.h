#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QWebEngineProfile;

// The program's own URL scheme, "marvolin:", from which every page of the
// program is served. A page served from a file would stand in the file
// system's address space: its address, its <base> and its script addresses
// would name local folders, where a document's style sheet could select on
// them and send them to a server letter by letter, and its styles could load
// any local file. A page of this scheme holds nothing of the kind:
//  - each shown page is a site of its own (a PageSite), marvolin://<random>,
//    and the site ends with it;
//  - the page's text is served at the site's page address, with its content
//    policy sent as a response header;
//  - "/~app/..." serves the program's resources (web libraries, page scripts
//    and styles, pictures);
//  - every other address, relative to the page, serves a file of the page's
//    document folder or below it, never above it; file: loads nothing;
//  - only the program (loading the page) and the site's own page may request
//    anything from a site; script files and workers come from the program's
//    resources only, whatever the page's own policy allows.
//
// How a page uses it: address the resources in the page text with
// PageScheme::resource() (or relative to it, from a style sheet or a script of
// the resources), address nothing by a local path, and show the text with
// HtmlViewer::showPage() together with its content policy and, for a page that
// shows a document, the document's folder. Links the page's document holds
// resolve to addresses of the site; PageSite::documentPath() turns one back
// into a path relative to the document's folder.
namespace PageScheme {

// "marvolin".
QString name();

// Registers the scheme with the web engine and lets its pages share one
// renderer process. main() (and every test and benchmark that shows a page)
// calls it once, before the application object exists; the engine accepts no
// scheme later.
void registerScheme();

// Whether registerScheme() ran.
bool isRegistered();

// The address under which a page loads `relativePath` of the program's
// resources ("web/marked/marked.umd.js" becomes "/~app/web/marked/marked.umd.js",
// percent-encoded), for markup and scripts of the page.
QString resource(const QString &relativePath);

// Serves the scheme in `profile` (the web view base does this for the profile
// every view shares).
void install(QWebEngineProfile *profile);

} // namespace PageScheme

// One page served from the scheme and what it may load: its text, its content
// policy, the document folder its relative addresses reach.
class PageSite : public QObject
{
    Q_OBJECT

public:
    PageSite(const QString &html, const QString &policy, const QString &documentFolder, QObject *parent = nullptr);
    ~PageSite() override;

    // "marvolin://<site>", the page's origin.
    QString origin() const;
    // The address the page is shown at.
    QUrl pageUrl() const;
    // Whether `url` is the page (any fragment or query). With
    // `anyGeneration`, also an address the page had before its document
    // folder changed (those still serve the page and the current folder).
    bool isPage(const QUrl &url, bool anyGeneration = false) const;

    // The path `url` names relative to the document folder, "../" for each
    // folder it climbs ("notes/a b.md", "../other.md"); an empty path for the
    // page itself; nothing when `url` is no address of this site's documents
    // (another site or scheme, the program's resources). Queries and fragments
    // do not count.
    std::optional<QString> documentPath(const QUrl &url) const;
    // The same path as its parts, each decoded once: a "%2F" in a name stays
    // inside its part instead of becoming a folder.
    std::optional<QStringList> documentParts(const QUrl &url) const;

    QString documentFolder() const { return m_documentFolder; }
    // Serves another folder from now on. The page's address changes with it,
    // so that what the page loads next is not taken for what it loaded before;
    // the web view base moves the live page there.
    void setDocumentFolder(const QString &folder);

private:
    friend class PageSchemeHandler;

    QString pagePath(int generation) const;
    bool isGeneration(const QString &segment) const;

    QString m_host;
    QByteArray m_html;
    QString m_policy;
    QString m_documentFolder;
    int m_generation = 1;
};
