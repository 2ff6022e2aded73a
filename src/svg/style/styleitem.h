#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

namespace KorvantiSVGPevrin {

// An element's properties: lower-case property name to value text, values
// always texts. Items are small (a handful of keys, a few dozen at most) and
// copied from parent to child at every element, so they are a flat list that
// copies by sharing, rather than a hash.
class StyleItem
{
public:
    using Entry = QPair<QString, QString>;

    StyleItem() = default;
    StyleItem(std::initializer_list<Entry> entries) : m_entries(entries) {}

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }

    // The value under the key, or null when the key is absent.
    const QString *find(QStringView key) const;
    bool contains(QStringView key) const { return find(key) != nullptr; }
    QString value(QStringView key, const QString &fallback = QString()) const;

    // Sets the key to the value, replacing a value it had.
    void insert(const QString &key, const QString &value);

    // Copies every key of the source over this item's.
    void apply(const StyleItem &source);

    QList<Entry>::const_iterator begin() const { return m_entries.cbegin(); }
    QList<Entry>::const_iterator end() const { return m_entries.cend(); }

    friend bool operator==(const StyleItem &a, const StyleItem &b);

private:
    QList<Entry> m_entries;
};

} // namespace KorvantiSVGPevrin
