/*
 * Builds the shared menu tree from a constant table on first use and hands out its menus and
 * actions by name. Each row becomes a submenu or an action, is filed under its name, and gets its
 * role and visibility. Triggering a plain action sends its name to MenuHandlers, so the menus know
 * nothing of the commands behind them. Windows only borrow the menus through installOn, so a
 * change to an action shows in all of them at once.
 */
#include "app/mainmenubar.h"

#include "platform/menuhandlers.h"
#include "platform/shortcuts.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

// What sort of row this is. Menu makes a QMenu and the others an action; among those, the kind
// only decides the menu role, which on macOS can move an entry into the application menu.
enum class Kind { Plain, Menu, Quit, Preferences, ApplicationMenu };

// One row of the table. The parent must name an earlier row of kind Menu, because build looks it
// up among the menus made so far.
struct EntryRow
{
    const char *parent; // "" for a top-level menu
    const char *name;
    const char *caption;
    const char *shortcut; // "Cmd+..." or ""
    Kind kind;
    // False hides the action but keeps it in the tree, so it can still be found by name.
    bool visible;
};

// In tree order: every parent comes before its entries.
constexpr EntryRow rows[] = {
    {"", "FileMenu", "&File", "", Kind::Menu, true},
    {"FileMenu", "FileNew", "&New", "Cmd+N", Kind::Plain, true},
    {"FileMenu", "UntitledSeparator2", "-", "", Kind::Plain, true},
    {"FileMenu", "FileOpen", "&Open", "Cmd+O", Kind::Plain, true},
    {"FileMenu", "FileRecent", "Recent", "", Kind::Menu, true},
    {"FileRecent", "RecentClear", "Clear", "", Kind::Plain, true},
    {"FileRecent", "UntitledSeparator3", "-", "", Kind::Plain, true},
    {"FileMenu", "UntitledSeparator0", "-", "", Kind::Plain, true},
    {"FileMenu", "FileSave", "&Save", "Cmd+S", Kind::Plain, true},
    {"FileMenu", "FileSaveAs", "Save &As...", "Cmd+Shift+S", Kind::Plain, true},
    {"FileMenu", "UntitledSeparator1", "-", "", Kind::Plain, true},
    {"FileMenu", "FilePrint", "Print", "", Kind::Menu, true},
    {"FilePrint", "PrintVisual", "Visual", "", Kind::Plain, true},
    {"FilePrint", "PrintSource", "Source", "", Kind::Plain, true},
    {"FilePrint", "PrintDiff", "Diff", "", Kind::Plain, true},
    {"FileMenu", "FileExport", "Export", "", Kind::Menu, true},
    {"FileExport", "ExportVisualPDF", "Visual PDF", "", Kind::Plain, true},
    {"FileExport", "ExportSourcePDF", "Source PDF", "", Kind::Plain, true},
    {"FileExport", "ExportDiffPDF", "Diff PDF", "", Kind::Plain, true},
    {"FileExport", "UntitledSeparator6", "-", "", Kind::Plain, true},
    {"FileExport", "ExportVisualHTML", "Visual HTML", "", Kind::Plain, true},
    {"FileMenu", "UntitledSeparator7", "-", "", Kind::Plain, true},
    {"FileMenu", "FileGitMenuItem", "Git", "", Kind::Menu, true},
    {"FileGitMenuItem", "GitRefresh", "Refresh", "", Kind::Plain, true},
    {"FileGitMenuItem", "UntitledSeparator8", "-", "", Kind::Plain, true},
    {"FileGitMenuItem", "GitAdd", "Add", "", Kind::Plain, true},
    {"FileGitMenuItem", "GitCommit", "Commit", "", Kind::Plain, true},
    {"FileGitMenuItem", "GitFetch", "Fetch", "", Kind::Plain, true},
    {"FileGitMenuItem", "GitPush", "Push", "", Kind::Plain, true},
    {"FileMenu", "UntitledSeparator", "-", "", Kind::Plain, true},
    {"FileMenu", "FileQuit", "&Quit", "Cmd+Q", Kind::Quit, true},

    {"", "EditMenu", "&Edit", "", Kind::Menu, true},
    {"EditMenu", "EditUndo", "&Undo", "Cmd+Z", Kind::Plain, true},
    {"EditMenu", "EditSeparator1", "-", "", Kind::Plain, true},
    {"EditMenu", "EditCut", "Cu&t", "Cmd+X", Kind::Plain, true},
    {"EditMenu", "EditCopy", "&Copy", "Cmd+C", Kind::Plain, true},
    {"EditMenu", "EditPaste", "&Paste", "Cmd+V", Kind::Plain, true},
    {"EditMenu", "EditClear", "&Delete", "", Kind::Plain, true},
    {"EditMenu", "EditSeparator2", "-", "", Kind::Plain, true},
    {"EditMenu", "EditSelectAll", "Select &All", "Cmd+A", Kind::Plain, true},
    {"EditMenu", "UntitledSeparator5", "-", "", Kind::Plain, true},
    {"EditMenu", "EditSettings", "Settings...", "", Kind::Preferences, true},

    {"", "WindowMenu", "Window", "", Kind::Menu, true},

    {"", "HelpMenu", "&Help", "", Kind::Menu, true},
    {"HelpMenu", "HelpAbout", "About", "", Kind::ApplicationMenu, true},
    {"HelpMenu", "UntitledSeparator4", "-", "", Kind::ApplicationMenu, false},
    {"HelpMenu", "HelpCheckforUpdates", "Check for Updates", "", Kind::ApplicationMenu, true},
};

QAction::MenuRole roleOf(Kind kind, const QString &name)
{
    switch (kind) {
    case Kind::Quit: return QAction::QuitRole;
    case Kind::Preferences: return QAction::PreferencesRole;
    case Kind::ApplicationMenu:
        // Two kinds of role come out of one kind of row: HelpAbout gets the standard About place,
        // while the other application menu rows, the update check and its separator, get the
        // application-specific role.
        return name == QLatin1String("HelpAbout") ? QAction::AboutRole : QAction::ApplicationSpecificRole;
    case Kind::Plain:
    case Kind::Menu:
        break;
    }
    // No guessing from captions: "About" or "Settings" in another entry must
    // stay where the table puts it.
    return QAction::NoRole;
}

// Builds the menu bar if this is the first use, so a QApplication must exist by then. A name that
// is not in the table gives nullptr.
QAction *lookUp(const char *name)
{
    return MainMenuBar::instance()->entry(QLatin1String(name));
}

} // namespace

MainMenuBar *MainMenuBar::instance()
{
    // Held by a plain pointer and not deleted here, so the menus stay valid for windows that close
    // late in the run.
    static MainMenuBar *bar = nullptr;
    if (!bar) {
        bar = new MainMenuBar();
        bar->build();
    }
    return bar;
}

MainMenuBar::MainMenuBar() = default;

// Runs once, from instance(). It makes a single pass over the table and relies on parents standing
// before their entries.
void MainMenuBar::build()
{
    for (const EntryRow &row : rows) {
        const QString name = QLatin1String(row.name);
        const QString caption = QString::fromUtf8(row.caption);
        // Null for a top-level row, as no menu is filed under the empty name. For RecentClear it
        // finds FileRecent, which was filed when its own row was read.
        QMenu *parent = m_menus.value(QLatin1String(row.parent));
        QAction *action = nullptr;
        if (row.kind == Kind::Menu) {
            // Shared menus have no parent widget: each window's menu bar
            // shows them, and they outlive every window.
            auto *menu = new QMenu(caption);
            menu->setObjectName(name);
            m_menus.insert(name, menu);
            // A submenu is represented by its title action, so entry("FileRecent") can enable or
            // disable the whole submenu.
            action = menu->menuAction();
            if (parent) {
                parent->addMenu(menu);
            } else {
                m_topLevel << menu;
                // Only top-level menus report that they open. Opening File therefore refreshes the
                // states before Recent or Git can be reached, and opening those submenus does not
                // start another refresh.
                connect(menu, &QMenu::aboutToShow, this, &MainMenuBar::menuBarSelected);
            }
        } else {
            // The caption "-" makes a separator, which carries no text: styles
            // draw a separator's text as a heading.
            const bool separator = caption == QLatin1String("-");
            action = new QAction(separator ? QString() : caption, this);
            action->setSeparator(separator);
            // Tests the first character, so an empty string means no shortcut.
            if (*row.shortcut)
                action->setShortcut(Shortcuts::sequence(QString::fromLatin1(row.shortcut)));
            // The name is captured by value because the loop variable is gone when the user
            // chooses the entry. The handler is looked up at that moment, so it can be registered
            // after the menu is built.
            connect(action, &QAction::triggered, this, [name]() { MenuHandlers::dispatch(name); });
            parent->addAction(action);
        }
        action->setObjectName(name);
        action->setMenuRole(roleOf(row.kind, name));
        action->setVisible(row.visible);
        // Separators and submenu titles are filed too, so code that walks entryNames() has to
        // expect them.
        m_entries.insert(name, action);
        m_order << name;
    }
}

QAction *MainMenuBar::entry(const QString &name) const
{
    return m_entries.value(name);
}

QMenu *MainMenuBar::menu(const QString &name) const
{
    return m_menus.value(name);
}

void MainMenuBar::installOn(QMenuBar *menuBar) const
{
    // Adds the menus in table order. The menu bar does not take ownership of them.
    for (QMenu *menu : m_topLevel)
        menuBar->addMenu(menu);
}

QList<QKeySequence> MainMenuBar::shortcuts() const
{
    QList<QKeySequence> result;
    // Walks a hash, so the order of the result is not the menu order and must not be relied on.
    for (const QAction *action : m_entries) {
        if (!action->shortcut().isEmpty())
            result << action->shortcut();
    }
    return result;
}

namespace MenuItems {
// Each of these looks its name up again on every call. The string must match the name column of
// the table exactly, as a mismatch is not caught at compile time and gives nullptr.
QAction *FileNew() { return lookUp("FileNew"); }
QAction *FileOpen() { return lookUp("FileOpen"); }
QAction *FileRecent() { return lookUp("FileRecent"); }
QAction *RecentClear() { return lookUp("RecentClear"); }
QAction *FileSave() { return lookUp("FileSave"); }
QAction *FileSaveAs() { return lookUp("FileSaveAs"); }
QAction *PrintVisual() { return lookUp("PrintVisual"); }
QAction *PrintSource() { return lookUp("PrintSource"); }
QAction *PrintDiff() { return lookUp("PrintDiff"); }
QAction *ExportVisualPDF() { return lookUp("ExportVisualPDF"); }
QAction *ExportSourcePDF() { return lookUp("ExportSourcePDF"); }
QAction *ExportDiffPDF() { return lookUp("ExportDiffPDF"); }
QAction *ExportVisualHTML() { return lookUp("ExportVisualHTML"); }
QAction *GitRefresh() { return lookUp("GitRefresh"); }
QAction *GitAdd() { return lookUp("GitAdd"); }
QAction *GitCommit() { return lookUp("GitCommit"); }
QAction *GitFetch() { return lookUp("GitFetch"); }
QAction *GitPush() { return lookUp("GitPush"); }
} // namespace MenuItems
