#include "ui/controls/searchhistory.h"

void SearchHistory::add(const QString &value)
{
    m_entries.prepend(value);
}

void SearchHistory::add(const QStringList &values)
{
    for (const QString &value : values)
        add(value);
}

void SearchHistory::remove(const QString &value)
{
    m_entries.removeIf([&value](const QString &entry) { return entry.compare(value, Qt::CaseInsensitive) == 0; });
}

QString SearchHistory::text() const
{
    return m_entries.join(QLatin1Char(','));
}

void SearchHistory::addText(const QString &text)
{
    // An empty text would otherwise add one empty entry, which no completion
    // can ever offer but which still turns the magnifier into the history
    // icon.
    if (text.isEmpty())
        return;
    for (const QString &piece : text.split(QLatin1Char(',')))
        add(piece.trimmed());
}

QString SearchHistory::findValue(const QString &typed) const
{
    if (typed.isEmpty())
        return QString();
    for (const QString &entry : m_entries) {
        if (entry.startsWith(typed, Qt::CaseInsensitive))
            return entry;
    }
    return QString();
}

std::optional<SearchHistory::Completion> SearchHistory::complete(const QString &typed, int caret, int lastKey,
                                                                 bool autocomplete) const
{
    constexpr int Backspace = 8;
    if (lastKey == Backspace || !autocomplete || typed.isEmpty())
        return std::nullopt;
    const QString found = findValue(typed);
    if (found.isEmpty())
        return std::nullopt;
    // The entry's letter case replaces the typed one.
    return Completion{found, caret, int(found.size()) - caret};
}
