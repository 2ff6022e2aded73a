#pragma once

#include "agent/agentdocument.h"

#include <QPointer>

class MarkdownFile;
class QWidget;

// The agent windows' view of an open document: its text, its conversation
// and its file's name. One lives with each document that opened an agent
// window, as the document's child, so the windows see it go with the
// document.
class DocumentAgentLink : public AgentDocument
{
    Q_OBJECT

public:
    explicit DocumentAgentLink(MarkdownFile *document);

    QString SourceCode() const override;
    void setSourceCode(const QString &text) override;
    AgentConversation AgentHistory() const override;
    void setAgentHistory(AgentConversation history) override;
    QString fileName() const override;

    // A new agent window for `document`, the answer to its
    // AgentWindowRequested.
    static QWidget *newAgentWindow(MarkdownFile *document);

private:
    QPointer<MarkdownFile> m_document;
};
