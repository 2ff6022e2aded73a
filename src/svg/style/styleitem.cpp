/*
 * Keeps properties in a flat list searched from the front. Merging goes through insert, which
 * replaces a value in place, so it adds no second entry for a key.
 */
#include "svg/style/styleitem.h"

#include <algorithm>

namespace KorvantiSVGPevrin {

// Keys match by exact case; the pointer leads into the list, so a later change to the item can
// invalidate it.
const QString *StyleItem::find(QStringView key) const
{
    for (const Entry &entry : m_entries) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

QString StyleItem::value(QStringView key, const QString &fallback) const
{
    const QString *found = find(key);
    return found ? *found : fallback;
}

void StyleItem::insert(const QString &key, const QString &value)
{
    for (Entry &entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({key, value});
}

void StyleItem::apply(const StyleItem &source)
{
    // Taking the whole list shares its storage and skips the search per key.
    if (m_entries.isEmpty()) {
        m_entries = source.m_entries;
        return;
    }
    for (const Entry &entry : source.m_entries)
        insert(entry.first, entry.second);
}

bool operator==(const StyleItem &a, const StyleItem &b)
{
    if (a.size() != b.size())
        return false;
    // Entries are looked up by key, so their order does not matter.
    return std::all_of(a.begin(), a.end(), [&](const StyleItem::Entry &entry) {
        const QString *other = b.find(entry.first);
        return other && *other == entry.second;
    });
}

} // namespace KorvantiSVGPevrin
