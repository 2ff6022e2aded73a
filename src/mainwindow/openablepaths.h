#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

// Which of the paths a user hands the main window it opens: folders and
// Markdown files. Everything else is passed over without a word.
namespace OpenablePaths {

// Whether the name ends in ".md", in any letter case.
bool isMarkdownName(const QString &path);

// A folder, or a file with a Markdown name.
bool isOpenable(const QString &path);

// The openable local files a drag carries, in its order.
QStringList fromDrag(const QMimeData *data);

} // namespace OpenablePaths
