/*
 * Shows release notes in a web view behind two filters. showNotes wraps the address in a page,
 * puts the policy into its head and loads it; navigations then pass cancelLoad, while requests
 * pass the gate installed by the constructor. Both filters must let the main frame's data address
 * through, because the wrapper page arrives that way.
 */
#include "windows/releasenotesviewer.h"

#include "windows/releasenotespage.h"
#include "windows/updatefeed.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

// Every request of the view passes here: HTTPS (or loopback) goes out with
// the updater's user agent, the page itself comes as data, nothing else
// loads.
class NotesRequestGate : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        // Data is let through only as the main frame; in any other role it faces the address check
        // below.
        if (url.scheme() == QLatin1String("data") && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            return;
        if (!UpdateFeed::isAllowedAddress(url)) {
            info.block(true);
            return;
        }
        info.setHttpHeader(QByteArrayLiteral("User-Agent"), ReleaseNotesViewer::userAgent());
    }
};

} // namespace

ReleaseNotesViewer::ReleaseNotesViewer(QWidget *parent)
    : HtmlViewer(parent)
    , m_gate(new NotesRequestGate(this))
{
    page()->setUrlRequestInterceptor(m_gate);
    QWebEngineSettings *settings = page()->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
}

ReleaseNotesViewer::~ReleaseNotesViewer()
{
    // The gate is a child of this viewer and dies with it. Unhooking it first keeps the page from
    // calling a deleted interceptor.
    page()->setUrlRequestInterceptor(nullptr);
}

void ReleaseNotesViewer::showNotes(const QUrl &address)
{
    // A refused address is stored as an empty URL, so notes() never reports one that is not shown.
    m_notes = UpdateFeed::isAllowedAddress(address) ? address : QUrl();
    const ReleaseNotesPage::Page notesPage =
        ReleaseNotesPage::build(QJsonObject{{QStringLiteral("notes"), m_notes.toString(QUrl::FullyEncoded)}});
    QString html = notesPage.html;
    // The policy goes in first because a meta policy governs only what follows it in the document.
    html.replace(QLatin1String("<head>"), QStringLiteral("<head><meta http-equiv=\"Content-Security-Policy\" content=\"%1\">")
                                              .arg(notesPage.policy.toHtmlEscaped()));
    setHtml(html, QUrl());
}

bool ReleaseNotesViewer::cancelLoad(const QUrl &url, bool isMainFrame, bool userInitiated)
{
    // This test comes first, so even an allowed HTTPS address cannot replace the wrapper page,
    // whether or not the user asked for it.
    if (isMainFrame)
        return url.scheme() != QLatin1String("data");
    if (userInitiated) {
        // A followed link leaves the notes for the user's browser.
        if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            QDesktopServices::openUrl(url);
        return true;
    }
    // The notes themselves, and where their server sends them.
    return !UpdateFeed::isAllowedAddress(url);
}
