/*
 * Turns launch arguments into one line of text, splits such a line back into tokens, and passes
 * the files they name on as NUL-ended messages. Text flows from tail through parseArguments and
 * forwardedFiles to handOverMessages, and readMessage takes one message apart again. The double
 * quotes tie the steps together: tail adds them, parseArguments leaves them on the token, and
 * fileOf uses them to choose between a native and a shell path. No state is kept between calls.
 */
#include "app/commandline.h"

#include "platform/paths.h"

QString CommandLine::tail(const QString &executablePath, const QStringList &arguments)
{
    QString line = executablePath;
    for (const QString &argument : arguments) {
        line += QLatin1Char(' ');
        if (argument.contains(QLatin1Char('"')) || argument.endsWith(QLatin1Char('\\'))) {
            // A quoted stretch can hold no quote, and cannot end in a
            // backslash (the quote after it would not close it): such an
            // argument goes bare, as its shell path.
            line += Paths::shellFromNative(argument);
        } else if (argument.contains(QLatin1Char(' ')) || argument.contains(QLatin1Char('\\'))) {
            // Quoted tokens are read as native paths: quoting keeps blanks and
            // backslashes in a file name as they are.
            line += QLatin1Char('"') + argument + QLatin1Char('"');
        } else {
            line += argument;
        }
    }
    // The blank after the path stays in front: the argument My Notes.md gives a blank and then "My
    // Notes.md" in quotes. parseArguments drops such blanks, so an empty argument, which adds only
    // a blank, makes no token.
    return line.mid(executablePath.size());
}

QStringList CommandLine::parseArguments(const QString &tail)
{
    QStringList tokens;
    QString current;
    bool quoted = false;
    QChar previous;
    const QChar quote(QLatin1Char('"'));
    const QChar blank(QLatin1Char(' '));
    const QChar backslash(QLatin1Char('\\'));
    for (const QChar c : tail) {
        if (c == quote && previous != backslash) {
            if (quoted) {
                // Added even with nothing between the quotes, whereas an empty bare token is
                // dropped.
                tokens << quote + current + quote;
                current.clear();
                quoted = false;
            } else {
                // Text touching an opening quote becomes a token of its own: ab"c d" gives ab and
                // "c d".
                if (!current.isEmpty())
                    tokens << current;
                current.clear();
                quoted = true;
            }
        } else if (c == blank && !quoted && previous != backslash) {
            if (!current.isEmpty())
                tokens << current;
            current.clear();
        } else {
            current += c;
        }
        previous = c;
    }
    // Also catches text after a quote that was not closed. It carries no quotes, so fileOf reads
    // it as a shell path.
    if (!current.isEmpty())
        tokens << current;
    return tokens;
}

namespace {

BookmarkedFolderItem fileOf(const QString &token)
{
    if (token.startsWith(QLatin1Char('"')))
        return BookmarkedFolderItem::fromNativePath(token.mid(1, token.size() - 2));
    if (token.size() >= 2)
        return BookmarkedFolderItem::fromShellPath(token);
    return {};
}

} // namespace

BookmarkedFolderItem CommandLine::forwardedFile(const QStringList &tokens)
{
    return tokens.isEmpty() ? BookmarkedFolderItem() : fileOf(tokens.first());
}

QList<BookmarkedFolderItem> CommandLine::forwardedFiles(const QStringList &tokens)
{
    QList<BookmarkedFolderItem> files;
    for (const QString &token : tokens) {
        const BookmarkedFolderItem file = fileOf(token);
        if (!file.isNull())
            files << file;
    }
    return files;
}

QByteArray CommandLine::handOverMessage(const BookmarkedFolderItem &file)
{
    const QString text = file.isNull() ? QStringLiteral("focus=Nil") : QStringLiteral("load=") + file.shellPath();
    return text.toUtf8() + '\0';
}

CommandLine::Request CommandLine::readMessage(const QString &message)
{
    // Only the first "=" splits, so a path may hold more of them: "load=a=b.md" gives the key
    // "load" and the value "a=b.md".
    const qsizetype equals = message.indexOf(QLatin1Char('='));
    const QString key = equals < 0 ? message : message.left(equals);
    const QString value = equals < 0 ? QString() : message.mid(equals + 1);
    const bool focus = key.compare(QLatin1String("focus"), Qt::CaseInsensitive) == 0;
    if (focus && (value.isEmpty() || value.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0))
        return {Request::Action::Focus, {}};
    if ((focus || key.compare(QLatin1String("load"), Qt::CaseInsensitive) == 0) && !value.isEmpty())
        return {Request::Action::Open, value};
    return {};
}

QByteArray CommandLine::handOverMessages(const QList<BookmarkedFolderItem> &files)
{
    if (files.isEmpty())
        return handOverMessage({});
    QByteArray messages;
    for (const BookmarkedFolderItem &file : files)
        messages += handOverMessage(file);
    return messages;
}
