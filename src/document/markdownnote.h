#pragma once

#include <QJsonObject>
#include <QString>

// One note of a document, as its notes side file keeps it.
class MarkdownNote
{
public:
    // From one object of the side file: "id" (a fresh identifier when
    // absent), "title" ("Untitled" when absent; an empty title stays empty)
    // and "content" ("" when absent); values that are not texts read as "".
    explicit MarkdownNote(const QJsonObject &json);
    // A new note with a fresh identifier; an empty title becomes "Untitled".
    MarkdownNote(const QString &title, const QString &content);

    QString ID;
    QString Title;
    QString Content;

    // {"id", "title", "content"}.
    QJsonObject ToJSON() const;
};
