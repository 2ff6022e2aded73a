/*
 * Turns the notes address into an HTML shell and a matching content policy, returned separately so
 * that the caller applies the policy. One check of the address decides both: when it fails, the
 * shell has no iframe and the policy names HTTPS alone as frame source.
 */
#include "windows/releasenotespage.h"

#include "preview/previewpage.h"
#include "windows/updatefeed.h"

#include <QUrl>

namespace ReleaseNotesPage {

Page build(const QJsonObject &options)
{
    // A missing or non-string value reads as an empty string; strict parsing makes a malformed
    // address invalid instead of repairing it.
    const QUrl notes(options.value(QLatin1String("notes")).toString(), QUrl::StrictMode);
    const bool framed = UpdateFeed::isAllowedAddress(notes);

    // HTTPS anywhere; a plain loopback address only by its own origin.
    QString frames = QStringLiteral("https:");
    // Only scheme, host and port are added: a loopback address with port 8080 and path /notes
    // contributes no path.
    if (framed && notes.scheme() == QLatin1String("http"))
        frames += QLatin1Char(' ') + notes.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);

    Page page;
    page.policy = QStringLiteral("default-src 'none'; style-src 'unsafe-inline'; frame-src %1; base-uri 'none'; form-action 'none'")
                      .arg(frames);
    page.html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"referrer\" content=\"no-referrer\">"
                               "<style>html,body{margin:0;height:100%;overflow:hidden;background:#fff}"
                               "iframe{display:block;border:0;width:100%;height:100%}</style></head><body>");
    if (framed) {
        page.html += QStringLiteral("<iframe sandbox=\"\" referrerpolicy=\"no-referrer\" title=\"Release notes\" src=\"%1\"></iframe>")
                         .arg(PreviewPage::HTMLEncode(notes.toString(QUrl::FullyEncoded)));
    }
    page.html += QStringLiteral("</body></html>");
    return page;
}

} // namespace ReleaseNotesPage
