#pragma once

#include <QString>

// The chat page of the agent window: its text and the scripts the chat view
// runs in it. The libraries and the page's own script come from the resources
// folder and run only with the page's nonce; messages travel only as data in
// a JSON options object, never as script source.
namespace ChatPage {

struct Setup
{
    // The folder that holds "web" (the libraries) and "chat" (the page's files).
    QString resourcesFolder;
    // The random value that marks the page's own scripts as allowed to run.
    QString nonce;
};

// The whole page. Throws RuntimeException when the page template cannot be read.
QString buildDocument(const Setup &setup);

// Shows one message: Markdown for the sources "user", "agent", "system" and
// "error" (any letter case), plain text for any other.
QString addMessageScript(const QString &source, const QString &content);

// Removes every message.
QString clearMessagesScript();

} // namespace ChatPage
