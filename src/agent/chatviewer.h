#pragma once

#include "platform/htmlviewer.h"

#include <QString>

// The conversation pane of the agent window: a web view holding the chat page,
// one bubble per message with its source and time above it. Messages from
// "User", "Agent", "System" and "Error" are Markdown (rendered by marked and
// cleaned by DOMPurify; nothing in them runs), any other source is plain text.
// The page navigates nowhere: a followed link comes here, and only http and
// https addresses are opened, in the system's browser. A code block's Copy
// button puts its code on the clipboard.
class ChatViewer : public HtmlViewer
{
    Q_OBJECT

public:
    // Builds the chat page and starts loading it; Opening follows.
    explicit ChatViewer(QWidget *parent = nullptr);
    ~ChatViewer() override;

    // Appends one message. Only after Opening: earlier messages are lost.
    void AddMessage(const QString &source, const QString &content);

    // Removes every message from the page.
    void ClearMessages();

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

    bool m_pageComplete = false;
};
