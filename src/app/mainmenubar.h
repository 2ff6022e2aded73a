#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;

// The program's one menu bar: File, Edit, Window and Help, built once from a
// fixed table. Every main window shows the same menus and entries (one set of
// QActions), so enabled states are shared. Entries are found by name; the
// names are unique in the whole tree. Choosing an entry runs the menu handler
// registered under its name (MenuHandlers).
class MainMenuBar : public QObject
{
    Q_OBJECT

public:
    // The menu bar, built on the first call.
    static MainMenuBar *instance();

    // The entry named `name` anywhere in the tree (a submenu or top-level
    // menu as its title entry), or nullptr.
    QAction *entry(const QString &name) const;
    // The menu named `name` (top-level or submenu), or nullptr.
    QMenu *menu(const QString &name) const;
    // File, Edit, Window, Help.
    QList<QMenu *> topLevelMenus() const { return m_topLevel; }
    // Every entry name, in tree order.
    QStringList entryNames() const { return m_order; }

    // Adds the shared menus to a window's menu bar.
    void installOn(QMenuBar *menuBar) const;

    // The key sequences of every entry that has one.
    QList<QKeySequence> shortcuts() const;

Q_SIGNALS:
    // A menu of the bar is about to be shown ("MenuBarSelected").
    void menuBarSelected();

private:
    MainMenuBar();
    void build();

    QHash<QString, QAction *> m_entries;
    QHash<QString, QMenu *> m_menus;
    QList<QMenu *> m_topLevel;
    QStringList m_order;
};

// The entries whose enabled state the menu enabling sets, by name.
namespace MenuItems {
QAction *FileNew();
QAction *FileOpen();
QAction *FileRecent();
QAction *RecentClear();
QAction *FileSave();
QAction *FileSaveAs();
QAction *PrintVisual();
QAction *PrintSource();
QAction *PrintDiff();
QAction *ExportVisualPDF();
QAction *ExportSourcePDF();
QAction *ExportDiffPDF();
QAction *ExportVisualHTML();
QAction *GitRefresh();
QAction *GitAdd();
QAction *GitCommit();
QAction *GitFetch();
QAction *GitPush();
} // namespace MenuItems
