#pragma once

#include "agent/agenthistory.h"

#include <QObject>
#include <QString>

// What an agent window needs of the document it talks about. The document
// view implements it (through a thin adapter, since it lives on a lower
// floor); tests use a fake.
class AgentDocument : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The document's whole current text, front matter included.
    virtual QString SourceCode() const = 0;
    // Replaces the document's whole text, as an edit the user can undo.
    virtual void setSourceCode(const QString &text) = 0;

    // The document's conversation with the agent: null until an agent window
    // hands one over; then every agent window of the document continues it.
    virtual AgentConversation AgentHistory() const = 0;
    virtual void setAgentHistory(AgentConversation history) = 0;

    // The file's name with its extension, or "" for a document without a file.
    virtual QString fileName() const = 0;

Q_SIGNALS:
    // The document is closing: its agent windows close with it.
    void Closing();
};
