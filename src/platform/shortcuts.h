#pragma once

#include <QKeySequence>
#include <QString>

// The program writes its shortcuts the way its menus were first written, with
// "Cmd" ("Cmd+Shift+S", "Shift+Cmd+F"). Qt's Ctrl is the Command key on macOS
// and the Control key everywhere else, so "Cmd" stands for Ctrl here.
namespace Shortcuts {

QKeySequence sequence(const QString &written);

// The shortcut as the platform shows it to people: "Ctrl+Shift+F" on Linux
// and Windows, "⇧⌘F" on macOS, as the menus show it.
QString text(const QString &written);

} // namespace Shortcuts
