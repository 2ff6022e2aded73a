#pragma once

#include "platform/htmlviewer.h"

#include <QUrl>

class QWebEngineUrlRequestInterceptor;

// The updater's release-notes view. It shows ReleaseNotesPage, which frames
// the notes in a sandbox, and holds the notes to the page rules of the
// program: no script runs in the view at all, the view loads nothing but
// HTTPS (and a loopback test server), each request says it comes from
// "KorvantiUpdater 64", the page navigates nowhere, and a link the reader
// follows opens in the system's browser.
class ReleaseNotesViewer : public HtmlViewer
{
    Q_OBJECT

public:
    explicit ReleaseNotesViewer(QWidget *parent = nullptr);
    ~ReleaseNotesViewer() override;

    // Shows the notes at `address`; an address the updater may not fetch
    // shows an empty page.
    void showNotes(const QUrl &address);
    QUrl notes() const { return m_notes; }

    // The user agent of every request of the view.
    static QByteArray userAgent() { return QByteArrayLiteral("KorvantiUpdater 64"); }

protected:
    bool cancelLoad(const QUrl &url, bool isMainFrame, bool userInitiated) override;

private:
    QWebEngineUrlRequestInterceptor *m_gate = nullptr;
    QUrl m_notes;
};
