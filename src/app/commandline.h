#pragma once

#include "app/bookmarkedfolderitem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The command line of a launch and the message a later launch hands to the
// running instance.
class CommandLine
{
public:
    // The command-line tail: the program's path and its arguments joined by
    // blanks (an argument holding a blank or a backslash in double quotes; one
    // holding a double quote or ending in a backslash as its shell path),
    // without as many leading characters as the program's path has. The first
    // token of the tail forwards the first argument, unless that argument
    // ends in a backslash and others follow (no token can end there).
    static QString tail(const QString &executablePath, const QStringList &arguments);

    // Splits a tail into tokens at blanks outside double quotes. A quoted
    // stretch becomes one token that keeps its two quotes; a backslash keeps
    // a following quote or blank inside its token (and stays there itself).
    static QStringList parseArguments(const QString &tail);

    // The file a later launch forwards: its first token, read as a native
    // path when quoted and as a shell path otherwise; none for a bare token
    // of one character or no tokens at all. A relative path is taken from the
    // current folder.
    static BookmarkedFolderItem forwardedFile(const QStringList &tokens);

    // Every file a later launch forwards, one per token read as above (a
    // file manager's "Open With" hands over several), in order. A token that
    // makes no file reference (a bare single character) is passed over.
    static QList<BookmarkedFolderItem> forwardedFiles(const QStringList &tokens);

    // The one message a later launch sends: "load=" and the file's shell path,
    // or "focus=Nil" without a file, each ended by a NUL byte.
    static QByteArray handOverMessage(const BookmarkedFolderItem &file);

    // What the running instance does with one message (without its NUL):
    // "focus" with an empty value or "nil" brings the front window forward;
    // "load", or "focus" with any other value, opens the value read as a shell
    // path; keys compare ignoring letter case; anything else does nothing.
    struct Request
    {
        enum class Action { None, Focus, Open };
        Action action = Action::None;
        QString shellPath;
    };
    static Request readMessage(const QString &message);

    // What a later launch sends for all its files: one "load=" message per
    // file, in order, or the one "focus=Nil" message without any.
    static QByteArray handOverMessages(const QList<BookmarkedFolderItem> &files);
};
