#pragma once

#include <QJsonObject>
#include <QString>

// The updater's release-notes page, built in one place from one JSON options
// object. The page is ours and holds no script: it frames the notes' HTTPS
// address in a sandbox, so nothing of the notes runs, submits a form, opens a
// window or moves the page; its content policy lets it frame HTTPS (and a
// loopback test server) and load nothing else itself.
namespace ReleaseNotesPage {

struct Page
{
    QString html;
    // The page's content policy.
    QString policy;
};

// The page for the options {"notes": "<address>"}. An address the updater
// may not fetch (UpdateFeed::isAllowedAddress), or none, gives an empty page.
Page build(const QJsonObject &options);

} // namespace ReleaseNotesPage
