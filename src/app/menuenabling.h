#pragma once

#include "git/filegit.h"

#include <QHash>
#include <QString>
#include <optional>

// Which menu entries the front document allows: the decision of the menu
// enabling, apart from the menus themselves so that it can be checked
// without windows.
class MenuEnabling
{
public:
    // What the enabling reads of the front document.
    struct Document
    {
        bool changed = false;
        bool hasFile = true;
        bool editable = true;
        FileGit::Statuses gitStatus = FileGit::Statuses::Error;
        qint64 commitDelta = 0;
    };

    // The enabled state of each entry the enabling sets, by entry name; an
    // entry that is absent keeps its state. `document` is empty when no main
    // window shows a document.
    static QHash<QString, bool> states(const std::optional<Document> &document, bool hasRecentFiles);
};
