/*
 * Turns the git driver's status, commit delta and operation into what the git button shows, and
 * turns a chosen menu item back into a request. The functions share no state, so each answer
 * depends on its arguments alone. The menu's texts double as its protocol: choice() recognises an
 * item by the first word that menuItems() gave it, so the two must change together.
 */
#include "document/gitbuttonlook.h"

#include <algorithm>
#include <initializer_list>

namespace GitButtonLook {

QColor colour(FileGit::Statuses status, qint64 commitDelta)
{
    using S = FileGit::Statuses;
    const QColor orange(0xDD5600);
    // Tested before the status, so waiting commits outrank even an error: Unmodified with a delta
    // of 2 is orange, not green.
    if (commitDelta > 0)
        return orange;
    switch (status) {
    case S::Error: return QColor(0xC71C22);
    case S::Unknown:
    case S::Untracked: return QColor(0x343A40);
    case S::Unmodified: return QColor(0x73A839);
    case S::Modified:
    case S::Changed:
    case S::StagedModified:
    case S::NewlyStaged: return orange;
    case S::Deleted: return QColor(0xE83E8C);
    case S::Renamed: return QColor(0x6F42C1);
    }
    // Reached only by a value outside the listed enumerators.
    return QColor(0xC71C22);
}

QString toolTip(const QString &statusText, qint64 statusCode)
{
    // arg() fills the literal alone, before the joining, so a "%1" within the status text stays as
    // it is.
    return statusCode == 0 ? statusText : statusText + QStringLiteral(" (%1)").arg(statusCode);
}

QStringList menuItems(FileGit::Statuses status, qint64 commitDelta)
{
    using S = FileGit::Statuses;
    const auto is = [status](std::initializer_list<S> statuses) { return std::find(statuses.begin(), statuses.end(), status) != statuses.end(); };
    QStringList items;
    if (is({S::Untracked, S::Modified, S::StagedModified}))
        items << QStringLiteral("Add");
    if (is({S::Modified, S::Changed, S::NewlyStaged}))
        items << QStringLiteral("Commit");
    items << QStringLiteral("-");
    if (is({S::Modified, S::Changed, S::NewlyStaged}))
        items << QStringLiteral("Fetch");
    // Unmodified with a delta of 2 gives "-", "Push 2 commits", "-", "Refresh".
    if (is({S::Changed, S::NewlyStaged}) || commitDelta > 0)
        items << QStringLiteral("Push %1 commits").arg(commitDelta);
    items << QStringLiteral("-") << QStringLiteral("Refresh");
    return items;
}

FailureMessage failureMessage(FileGit::Operations operation, const QString &fileName)
{
    using O = FileGit::Operations;
    const char *step = nullptr;
    switch (operation) {
    case O::Add: step = "Add"; break;
    case O::Commit: step = "Commit"; break;
    case O::Fetch: step = "Fetch"; break;
    case O::Push: step = "Push"; break;
    case O::Status:
    case O::GetBranch:
    case O::GetCommitDelta: step = "Refresh"; break;
    }
    const QString title = QLatin1String(step);
    // Both values go in through one arg() call, so a file name containing "%1" is not filled in
    // again.
    return {title, QStringLiteral("Git could not %1 \"%2\".").arg(title.toLower(), fileName)};
}

Choice choice(const QString &itemText)
{
    // "Push 3 commits" yields "Push", whatever the count; a separator's "-" matches no name and
    // ends as None.
    const QString word = itemText.section(QLatin1Char(' '), 0, 0);
    const auto is = [&word](const char *name) { return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("Add"))
        return Choice::Add;
    if (is("Commit"))
        return Choice::Commit;
    if (is("Fetch"))
        return Choice::Fetch;
    if (is("Push"))
        return Choice::Push;
    if (is("Refresh"))
        return Choice::Refresh;
    return Choice::None;
}

} // namespace GitButtonLook
