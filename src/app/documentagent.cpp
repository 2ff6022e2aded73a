/*
 * Forwards the agent windows' reads and writes to the open document through a guarded pointer. The
 * pointer turns null when the document is destroyed, so each accessor tests it first and then
 * returns an empty value or does nothing.
 */
#include "app/documentagent.h"

#include "agent/windowagent.h"
#include "document/markdownfile.h"

#include <QFileInfo>

DocumentAgentLink::DocumentAgentLink(MarkdownFile *document)
    : AgentDocument(document)
    , m_document(document)
{
}

QString DocumentAgentLink::SourceCode() const
{
    // The agent reads the text to send it: keys typed a moment before count.
    if (m_document)
        m_document->SettleEdits();
    return m_document ? m_document->SourceCode() : QString();
}

void DocumentAgentLink::setSourceCode(const QString &text)
{
    if (m_document)
        m_document->setSourceCode(text);
}

AgentConversation DocumentAgentLink::AgentHistory() const
{
    return m_document ? m_document->AgentHistory() : nullptr;
}

void DocumentAgentLink::setAgentHistory(AgentConversation history)
{
    if (m_document)
        m_document->setAgentHistory(std::move(history));
}

QString DocumentAgentLink::fileName() const
{
    return m_document && !m_document->path().isEmpty() ? QFileInfo(m_document->path()).fileName() : QString();
}

QWidget *DocumentAgentLink::newAgentWindow(MarkdownFile *document)
{
    // Reuses the link an earlier agent window made, so all windows of one document share it. An
    // empty name matches a child of any name.
    auto *link = document->findChild<DocumentAgentLink *>(QString(), Qt::FindDirectChildrenOnly);
    if (!link)
        link = new DocumentAgentLink(document);
    return new windowAgent(link);
}
