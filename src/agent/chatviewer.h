#pragma once

#include "platform/htmlviewer.h"

#include <QFuture>
#include <QQueue>
#include <QString>
#include <QStringList>

template <typename T> class QFutureWatcher;

// The conversation pane of the agent window: a web view holding the chat page,
// one bubble per message with its source and time above it. Messages from
// "User", "Agent", "System" and "Error" are Markdown (rendered by marked and
// cleaned by DOMPurify; nothing in them runs), any other source is plain text.
// The page navigates nowhere: a followed link comes here, and only http and
// https addresses are opened, in the system's browser. A code block's Copy
// button puts its code on the clipboard.
//
// A message of any length holds the interface for no more than a moment:
// the script that shows a long one is made on a worker thread and reaches
// the page in parts, one per turn of the event loop. Messages and clearings
// still reach the page in the order they were asked for.
class ChatViewer : public HtmlViewer
{
    Q_OBJECT

public:
    // Builds the chat page and starts loading it; Opening follows.
    explicit ChatViewer(QWidget *parent = nullptr);
    ~ChatViewer() override;

    // Appends one message. Only after Opening: earlier messages are lost.
    void AddMessage(const QString &source, const QString &content);

    // Removes every message from the page (after those added before).
    void ClearMessages();

    // Messages longer than this go to the page in parts of this many characters.
    static constexpr qsizetype partLength = 256 * 1024;

    // Whether a followed link may be opened in the system's browser.
    static bool isOpenableLink(const QUrl &url);

Q_SIGNALS:
    // The chat page has loaded and takes messages.
    void Opening();

protected:
    void documentComplete(const QUrl &url) override;
    bool cancelLoad(const QUrl &url, bool isMainFrame, bool userInitiated) override;
    HtmlViewer *newWindow(const QUrl &url) override;
    QString javaScriptRequest(const QString &method, const QVariantList &parameters) override;

private:
    // The one place where the page is made and loaded.
    void loadChatPage();
    bool isOwnPage(const QUrl &url) const;
    void openLink(const QUrl &url);
    // Queues the scripts of one request for the page, behind those before it.
    void send(const QFuture<QStringList> &scripts);
    // Runs the next script whose turn it is, and asks for another turn while
    // more are ready.
    void sendNext();

    bool m_pageComplete = false;
    // The requests not yet run, oldest first; the scripts of the one being run.
    QQueue<QFuture<QStringList>> m_requests;
    QStringList m_running;
    bool m_turnAsked = false;
    QFutureWatcher<QStringList> *m_watcher = nullptr;
};
