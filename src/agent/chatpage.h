#pragma once

#include <QString>
#include <QStringList>

// The chat page of the agent window: its text, its content policy and the
// scripts the chat view runs in it. The libraries and the page's own script
// come from the program's resources under the program's URL scheme; messages
// travel only as data in a JSON options object, never as script source.
namespace ChatPage {

// The whole page, its template read from `resourcesFolder`. Throws
// RuntimeException when the template cannot be read.
QString buildDocument(const QString &resourcesFolder);

// Only the page's own scripts and style sheet apply: no inline style, so a
// message restyles nothing; a message can fetch nothing, submit nothing and
// embed nothing, and pictures come only from inside the message.
QString policy();

// Shows one message: Markdown for the sources "user", "agent", "system" and
// "error" (any letter case), plain text for any other.
QString addMessageScript(const QString &source, const QString &content);

// The same as scripts that each carry at most `partLength` characters of the
// message, to be run in order: its parts, then the message made of them. A
// message no longer than that is one script, addMessageScript's.
QStringList addMessageScripts(const QString &source, const QString &content, qsizetype partLength);

// Removes every message.
QString clearMessagesScript();

} // namespace ChatPage
