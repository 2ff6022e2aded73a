/*
 * Settles the paper and margins of printed pages. Each paper name found in the environment or a
 * file goes through the size lookup, where an invalid size means only that the next source is
 * tried, so the search ends with a paper even when nothing is configured. No result is kept, so
 * every call reads the sources again.
 */
#include "platform/pagesetup.h"

#include <QFile>
#include <QLocale>
#include <QMarginsF>

#include <algorithm>

namespace PageSetup {
namespace {

// The first line of a libpaper configuration file that is no comment.
QString paperNameInFile(const QString &path)
{
    // An unset PAPERCONF arrives here as an empty path, which fails to open and so names no paper.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file holds one word; anything long is not such a file.
    const QByteArray content = file.read(4096);
    for (const QByteArray &line : content.split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty() && !name.startsWith(QLatin1Char('#')))
            return name;
    }
    return {};
}

} // namespace

QPageSize pageSizeNamed(const QString &name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return {};
    // Compares with the key of each size in the enum, so "a4" finds A4. Custom is passed over, as
    // it has no dimensions of its own.
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto size = QPageSize::PageSizeId(id);
        if (size != QPageSize::Custom && QPageSize::key(size).compare(wanted, Qt::CaseInsensitive) == 0)
            return QPageSize(size);
    }
    return {};
}

QPageSize defaultPageSize()
{
    const QStringList named{qEnvironmentVariable("PAPERSIZE"), paperNameInFile(qEnvironmentVariable("PAPERCONF")),
                            paperNameInFile(QStringLiteral("/etc/papersize"))};
    for (const QString &name : named) {
        const QPageSize size = pageSizeNamed(name);
        if (size.isValid())
            return size;
    }
    return QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                         : QPageSize::A4);
}

QPageLayout defaultLayout()
{
    return QPageLayout(defaultPageSize(), QPageLayout::Portrait, QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm),
                       QPageLayout::Millimeter);
}

QPageLayout withMinimumMargins(QPageLayout layout)
{
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    const auto atLeast = [](double margin) { return std::max(margin, MinimumMarginMm); };
    layout.setUnits(QPageLayout::Millimeter);
    // In standard mode setMargins refuses values outside limits that follow from the minimum
    // margins, so the minimum is cleared first. Margins of 5, 20, 0 and 15 mm become 10, 20, 10
    // and 15.
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF(atLeast(margins.left()), atLeast(margins.top()), atLeast(margins.right()),
                                atLeast(margins.bottom())));
    return layout;
}

} // namespace PageSetup
