#pragma once

#include <QString>

// The folders the program reads and writes outside a document's own folder.
namespace SpecialFolders {

// The per-user application-data folder ($XDG_DATA_HOME, usually ~/.local/share).
QString applicationData();

// The temporary folder ($TMPDIR or /tmp). Shared with other users: put nothing
// there under a predictable name; use privateTemporaryFolder.
QString temporary();

// The user's downloads folder.
QString downloads();

// The user's home folder.
QString home();

// The installed resources: the "resources" folder beside the executable.
QString resources();

// Points resources() elsewhere (tests use the build's resources folder).
void setResources(const QString &folder);

// Creates (or, when it already exists and belongs to this user with mode 0700,
// reuses) the folder `name` inside temporary(), readable by the user only.
// Returns an empty string when it cannot be made private, for instance when
// another user owns a folder of that name.
QString privateTemporaryFolder(const QString &name);

} // namespace SpecialFolders
