/*
 * Builds the map in layers: fixed defaults, then what the front document changes, then the
 * recent-file entries. A later insert overwrites an earlier one, so the order of the layers
 * decides the result. FileSave, FileSaveAs and GitRefresh have no default, so without a document
 * they are absent from the map.
 */
#include "app/menuenabling.h"

QHash<QString, bool> MenuEnabling::states(const std::optional<Document> &document, bool hasRecentFiles)
{
    using S = FileGit::Statuses;
    QHash<QString, bool> result;
    const auto set = [&result](std::initializer_list<const char *> names, bool enabled) {
        for (const char *name : names)
            result.insert(QLatin1String(name), enabled);
    };
    set({"FileOpen", "FileNew"}, true);
    set({"PrintDiff", "PrintSource", "PrintVisual", "ExportDiffPDF", "ExportSourcePDF", "ExportVisualHTML",
         "ExportVisualPDF", "GitAdd", "GitCommit", "GitFetch", "GitPush"},
        false);

    if (document) {
        set({"PrintVisual", "PrintDiff", "PrintSource", "ExportDiffPDF", "ExportSourcePDF", "ExportVisualHTML",
             "ExportVisualPDF"},
            true);
        set({"FileSave"}, document->changed || !document->hasFile);
        set({"FileSaveAs"}, document->editable);

        // Outside a repository nothing of git applies; the git entries are
        // only ever switched on here, never off.
        const S s = document->gitStatus;
        if (s != S::Unknown) {
            if (s == S::Untracked || s == S::Modified || s == S::StagedModified)
                set({"GitAdd"}, true);
            if (s == S::Modified || s == S::Changed || s == S::NewlyStaged)
                set({"GitCommit", "GitFetch"}, true);
            // A positive commitDelta enables the push under any status but Unknown: a Modified
            // document leaves GitPush false with commitDelta 0 and turns it true with 2.
            if (s == S::Changed || s == S::NewlyStaged || document->commitDelta > 0)
                set({"GitPush"}, true);
            set({"GitRefresh"}, true);
        }
    }

    set({"FileRecent", "RecentClear"}, hasRecentFiles);
    return result;
}
