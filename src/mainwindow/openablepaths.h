#pragma once

#include "platform/dialogs.h"

#include <QString>
#include <QStringList>

class QMimeData;

// Which of the paths a user hands the main window it opens: folders and
// Markdown files. Any other file is not opened, and the user is told so.
namespace OpenablePaths {

// Whether the name ends in ".md", in any letter case.
bool isMarkdownName(const QString &path);

// A folder, or a file with a Markdown name.
bool isOpenable(const QString &path);

// The local files and folders a drag carries, in its order: the openable
// ones open, and the others are told about.
QStringList fromDrag(const QMimeData *data);

// The note that the files at `paths` (one or more) were not opened, and why.
Dialogs::Message notOpened(const QStringList &paths);

} // namespace OpenablePaths
