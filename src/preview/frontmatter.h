#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>

// A Markdown text split into its front matter block (the "---" lines at its top
// with key: value lines between them) and the body after it. The preview shows
// the body alone.
struct FrontMatter
{
    // Key and value pairs in the order their keys first appear, as the block
    // lists them: a later line with a key already there replaces its value
    // and keeps its place.
    class Pairs
    {
    public:
        using Pair = std::pair<QString, QString>;

        Pairs() = default;
        Pairs(std::initializer_list<Pair> pairs);

        void insert(const QString &key, const QString &value);
        // The value of `key`; "" when there is none.
        QString value(const QString &key) const;
        bool contains(const QString &key) const;
        QStringList keys() const;
        bool isEmpty() const { return m_pairs.isEmpty(); }
        qsizetype size() const { return m_pairs.size(); }
        QList<Pair>::const_iterator begin() const { return m_pairs.cbegin(); }
        QList<Pair>::const_iterator end() const { return m_pairs.cend(); }
        bool operator==(const Pairs &other) const { return m_pairs == other.m_pairs; }

    private:
        QList<Pair> m_pairs;
        // Where each key stands, so that a block of many lines splits in
        // linear time.
        QHash<QString, qsizetype> m_places;
    };

    // The block's pairs, in the block's order.
    Pairs metadata;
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

    // Where the body of `text` (line feeds only) starts, when its first
    // `known` units alone decide it: every text that begins with those units
    // has its body start there, before `known`, so that a change after them
    // is a change of the body alone. Nothing when what follows could still
    // make, end or move the block, or the body's first visible character.
    static std::optional<qsizetype> bodyStart(QStringView text, qsizetype known);
};
