#pragma once

#include <QMap>
#include <QString>

// A Markdown text split into its front matter block (the "---" lines at its top
// with key: value lines between them) and the body after it. The preview shows
// the body alone.
struct FrontMatter
{
    // The block's pairs; a later line with the same key wins.
    QMap<QString, QString> metadata;
    // The body: the text after the block with its leading white space removed
    // (line feeds only), or the whole text unchanged when it has no block.
    QString content;

    // How a value's enclosing quotes are read. Plain drops one pair of
    // matching quotes and resolves nothing inside (the preview's reading).
    // Escaped also reads a backslash and a double quote inside double quotes
    // as a double quote, and a value that is one quote alone as empty (a
    // document's reading of its own block).
    enum class Quotes { Plain, Escaped };

    // Splits `text`. Never fails: a text without an opening "---" line or
    // without a closing one comes back whole as content with no metadata.
    static FrontMatter extractFrontmatter(const QString &text, Quotes quotes = Quotes::Plain);
};
