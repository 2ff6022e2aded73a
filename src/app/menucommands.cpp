/*
 * Connects menu entries to App's methods, keeps their enabled states current, and runs the chosen
 * command on the front document. _ApplicationAddMenuHandlers makes the bindings; after that, each
 * opening of a top-level menu recomputes the states and the Recent list in Event_MenuBarSelected.
 * Most document commands go through withFrontDocument, and the Git ones through runGit, which also
 * reports a refused operation. Settings, About and the update check depend on the functions held
 * in m_windows.
 */
#include "app/app.h"

#include "app/mainmenubar.h"
#include "app/mainwindowinterface.h"
#include "app/menuenabling.h"
#include "app/openrecentmenuitem.h"
#include "app/recentfiles.h"
#include "document/documentinterface.h"
#include "git/filegit.h"
#include "git/windowcommitmessage.h"
#include "platform/dialogs.h"
#include "platform/filetypegroup1.h"
#include "platform/identity.h"
#include "platform/menuhandlers.h"
#include "platform/runtimeexception.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QWidget>

// The application's menu commands: binding the entries to them, their
// enabled states, and what each one does with the front document.

void App::_ApplicationAddMenuHandlers()
{
    // The names must be those of the MainMenuBar table, since an entry dispatches by its own name.
    // An entry left out here, such as EditCopy, gets no handler from this method.
    const QList<QPair<const char *, bool (App::*)()>> table{
        {"EditSettings", &App::_EditSettings_Action},
        {"ExportDiffPDF", &App::_ExportDiffPDF_Action},
        {"ExportSourcePDF", &App::_ExportSourcePDF_Action},
        {"ExportVisualHTML", &App::_ExportVisualHTML_Action},
        {"ExportVisualPDF", &App::_ExportVisualPDF_Action},
        {"FileNew", &App::_FileNew_Action},
        {"FileOpen", &App::_FileOpen_Action},
        {"FileSave", &App::_FileSave_Action},
        {"FileSaveAs", &App::_FileSaveAs_Action},
        {"GitAdd", &App::_GitAdd_Action},
        {"GitCommit", &App::_GitCommit_Action},
        {"GitFetch", &App::_GitFetch_Action},
        {"GitPush", &App::_GitPush_Action},
        {"GitRefresh", &App::_GitRefresh_Action},
        {"HelpAbout", &App::_HelpAbout_Action},
        {"HelpCheckforUpdates", &App::_HelpCheckforUpdates_Action},
        {"PrintDiff", &App::_PrintDiff_Action},
        {"PrintSource", &App::_PrintSource_Action},
        {"PrintVisual", &App::_PrintVisual_Action},
        {"RecentClear", &App::_RecentClear_Action},
    };
    // The init-capture copies the member pointer into the lambda, because a structured binding
    // cannot be captured directly in older C++ standards. The handlers also hold this, so they
    // must not run after the App is gone.
    for (const auto &[name, action] : table)
        MenuHandlers::AddMenuHandler(nullptr, QLatin1String(name), [this, action = action]() { return (this->*action)(); });

    // Quit has no handler of its own: its entry quits.
    QAction *quitEntry = MainMenuBar::instance()->entry(QStringLiteral("FileQuit"));
    // A unique connection is made only once, so running this method again does not make one click
    // call quit twice.
    connect(quitEntry, &QAction::triggered, this, &App::quit, Qt::UniqueConnection);
    connect(MainMenuBar::instance(), &MainMenuBar::menuBarSelected, this, &App::Event_MenuBarSelected, Qt::UniqueConnection);
    // Shortcuts must see the same enabled states as an opened menu, and
    // files from the system arrive as events.
    qApp->installEventFilter(this);
}

void App::Event_MenuBarSelected()
{
    getFrontmostWindow();
    // Stays empty without a front window or without a document in it, which is how MenuEnabling
    // learns that there is nothing to act on.
    std::optional<MenuEnabling::Document> state;
    if (MainWindowInterface *window = frontmostWindow()) {
        if (DocumentInterface *document = window->currentViewer()) {
            // A document may have no git driver. It then counts as status Error with no commits to
            // push.
            FileGit *git = document->git();
            state = MenuEnabling::Document{document->IsChanged(), !document->path().isEmpty(), document->IsEditable(),
                                           git ? git->status() : FileGit::Statuses::Error, git ? git->commitDelta() : 0};
        }
    }

    const QList<BookmarkedFolderItem> files = m_recents ? m_recents->Files() : QList<BookmarkedFolderItem>();
    const QHash<QString, bool> states = MenuEnabling::states(state, !files.isEmpty());
    MainMenuBar *bar = MainMenuBar::instance();
    // Each key must be an entry name of the menu bar, because the looked-up action is used without
    // a null test.
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        bar->entry(it.key())->setEnabled(it.value());

    // The Recent submenu: "Clear" and the separator stay, the files follow.
    if (m_recents) {
        QMenu *recentMenu = bar->menu(QStringLiteral("FileRecent"));
        const QList<QAction *> entries = recentMenu->actions();
        // Goes backwards so that removals do not shift the indexes still to come. With three files
        // there are five entries: 4, 3 and 2 go, while 0 (Clear) and 1 (the separator) stay. A new
        // fixed entry in this submenu's table rows means changing the 2.
        for (qsizetype i = entries.size() - 1; i >= 2; --i) {
            recentMenu->removeAction(entries.at(i));
            // Deleted later, from the event loop, so that an action still delivering a signal is
            // not destroyed in the middle of it.
            entries.at(i)->deleteLater();
        }
        for (const BookmarkedFolderItem &file : files)
            recentMenu->addAction(new OpenRecentMenuItem(this, file, recentMenu));
    }

    // The other entries are usable whenever a handler can serve them; the
    // quit entry and the submenu titles always are. The settings window and
    // the update check are their owners' to register: without one the entry
    // has nothing to do and stays off.
    for (const QString &name : bar->entryNames()) {
        // These were settled above or follow the recent files, so a handler being present must not
        // switch them on again.
        if (states.contains(name) || name == QLatin1String("FileRecent") || name == QLatin1String("RecentClear"))
            continue;
        QAction *action = bar->entry(name);
        // Entries skipped here keep the state they have. Quit is among them because it has no
        // handler to ask about.
        if (action->isSeparator() || action->menu() || name == QLatin1String("FileQuit")
            || name == QLatin1String("FileSave") || name == QLatin1String("FileSaveAs") || name == QLatin1String("GitRefresh"))
            continue;
        // Both entries are in the handler table whether or not their function is set, so the
        // function is tested as well. For any other name this is true and canHandle alone decides.
        const bool registered = (name != QLatin1String("EditSettings") || m_windows.showSettings)
                                && (name != QLatin1String("HelpCheckforUpdates") || m_windows.checkForUpdates);
        action->setEnabled(registered && MenuHandlers::canHandle(name));
    }
}

// Gives nullptr both without a window and for a window that shows no document, so callers need
// only one test.
DocumentInterface *App::frontDocument()
{
    getFrontmostWindow();
    MainWindowInterface *window = frontmostWindow();
    return window ? window->currentViewer() : nullptr;
}

// Returns true even when no document is in front and the command did not run. Save and Save As
// return false in that case.
bool App::withFrontDocument(const std::function<void(DocumentInterface *)> &command)
{
    if (DocumentInterface *document = frontDocument())
        command(document);
    return true;
}

bool App::_FileNew_Action()
{
    // The result of frontmostWindow() is used untested below, so this call has to come first and
    // leave a front window behind.
    getFrontmostWindow();
    frontmostWindow()->NewDocument();
    return true;
}

bool App::_FileOpen_Action()
{
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Open Markdown File");
    request.filters = {FileTypeGroup1::MarkdownDocument()};
    // The front window is looked up again for each path, so every file goes to the window that is
    // in front at that moment. An empty choice opens nothing.
    for (const QString &path : Dialogs::chooseFilesToOpen(request)) {
        getFrontmostWindow();
        frontmostWindow()->OpenDocument(BookmarkedFolderItem::FromFolderItem(path), true);
    }
    return true;
}

bool App::_FileSave_Action()
{
    DocumentInterface *document = frontDocument();
    if (!document)
        return false;
    // The flag is the only difference between the two save commands: false for Save, true for Save
    // As.
    document->SaveChanges(false);
    return true;
}

bool App::_FileSaveAs_Action()
{
    DocumentInterface *document = frontDocument();
    if (!document)
        return false;
    document->SaveChanges(true);
    return true;
}

bool App::_PrintVisual_Action()
{
    return withFrontDocument([](DocumentInterface *document) { document->PrintVisual(); });
}

bool App::_PrintSource_Action()
{
    return withFrontDocument([](DocumentInterface *document) {
        // An untitled document has no file to take the title from.
        const QString file = document->path();
        // The title is the bare file name: /home/ann/a.md prints as a.md.
        document->PrintSource(file.isEmpty() ? QStringLiteral("Untitled Document") : QFileInfo(file).fileName());
    });
}

bool App::_PrintDiff_Action()
{
    return withFrontDocument([](DocumentInterface *document) { document->PrintDiff(); });
}

bool App::_ExportVisualPDF_Action()
{
    return withFrontDocument([](DocumentInterface *document) { document->PrintVisualToPDF(); });
}

bool App::_ExportSourcePDF_Action()
{
    return withFrontDocument([](DocumentInterface *document) { document->PrintSourceToPDF(); });
}

bool App::_ExportDiffPDF_Action()
{
    return withFrontDocument([](DocumentInterface *document) { document->PrintDiffToPDF(); });
}

bool App::_ExportVisualHTML_Action()
{
    return withFrontDocument([](DocumentInterface *document) { document->ExportToHTML(); });
}

// Does nothing when the front document has no git driver, so operations can use their pointer
// untested. Exceptions must be caught before they reach Qt's event loop, which does not support
// them passing through; only RuntimeException is caught here.
bool App::runGit(const std::function<void(FileGit *)> &operation)
{
    DocumentInterface *document = frontDocument();
    if (!document || !document->git())
        return true;
    try {
        operation(document->git());
    } catch (const RuntimeException &refusal) {
        // A git operation still running refuses the next one: the user is
        // told, the program goes on.
        Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Caution, QStringLiteral("Git"), refusal.message()),
                             frontmostWindow() ? frontmostWindow()->windowWidget() : nullptr);
    }
    return true;
}

bool App::_GitAdd_Action()
{
    return runGit([](FileGit *git) { git->Add(); });
}

bool App::_GitCommit_Action()
{
    return runGit([](FileGit *git) {
        // A new dialog each time, with no parent window.
        windowCommitMessage dialog(git);
        // The dialog lives on the stack and is destroyed when this block ends, so the call has to
        // last until the user closes it.
        dialog.ShowModal();
    });
}

bool App::_GitFetch_Action()
{
    return runGit([](FileGit *git) { git->Fetch(); });
}

bool App::_GitPush_Action()
{
    return runGit([](FileGit *git) { git->Push(); });
}

bool App::_GitRefresh_Action()
{
    // Not the lower-case status() that Event_MenuBarSelected reads: this call is made for its
    // effect, and no result is used.
    return runGit([](FileGit *git) { git->Status(); });
}

bool App::_RecentClear_Action()
{
    // The submenu is not touched here. Event_MenuBarSelected rebuilds it from the list when a
    // top-level menu next opens.
    recents()->Clear();
    return true;
}

bool App::_EditSettings_Action()
{
    // The same test that decides the entry's enabled state, repeated because the command can also
    // be reached by other ways than the menu.
    if (!m_windows.showSettings)
        return false;
    m_windows.showSettings(frontmostWindow() ? frontmostWindow()->windowWidget() : nullptr);
    return true;
}

bool App::_HelpAbout_Action()
{
    if (m_windows.showAbout) {
        m_windows.showAbout();
        return true;
    }
    // Used when no About window is registered. The first arg call fills %1 and %2 in one pass, so
    // a marker inside the descriptive text is not replaced by the version; the second call fills
    // the lowest marker left, normally %3.
    Dialogs::showMessage(Dialogs::message(
        Dialogs::Icon::Note, QStringLiteral("About Marvolin"),
        QStringLiteral("%1\nVersion %2 (%3)").arg(descriptiveText(), Identity::version()).arg(Identity::buildNumber()),
        QStringLiteral("Built %1").arg(QLocale().toString(BuildDateTime(), QLocale::LongFormat))));
    return true;
}

bool App::_HelpCheckforUpdates_Action()
{
    if (!m_windows.checkForUpdates)
        return false;
    // The Help entry passes true, while the pop-up menu in showMenu passes false.
    checkForUpdates(true);
    return true;
}

// Pops up a small menu of its own at the mouse pointer. Its actions are separate from the menu
// bar's and vanish with the local QMenu, so the choice is handled here and not through
// MenuHandlers.
void App::showMenu()
{
    QMenu menu;
    menu.addAction(QStringLiteral("About"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Check for Updates"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Quit"));
    // Blocks until the menu closes, and gives nullptr when it is dismissed without a choice.
    const QAction *chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return;
    // The choice is recognised by its caption, so a caption changed above must be changed in the
    // comparison too, or choosing it does nothing.
    const QString text = chosen->text();
    if (text.compare(QLatin1String("About"), Qt::CaseInsensitive) == 0)
        _HelpAbout_Action();
    else if (text.compare(QLatin1String("Check for Updates"), Qt::CaseInsensitive) == 0)
        checkForUpdates(false);
    else if (text.compare(QLatin1String("Quit"), Qt::CaseInsensitive) == 0)
        quit();
}

void App::quit()
{
    // Closing windows can lead back into quit(); the flag makes such an inner call return at once.
    if (m_quitting)
        return;
    m_quitting = true;
    // Each window asks to save its changed documents; a Cancel keeps it open
    // and the program running.
    QApplication::closeAllWindows();
    // Cleared whatever the outcome, so that after a Cancel the user can quit again later. The
    // program ends only if no main window is still shown.
    m_quitting = false;
    if (!anyMainWindowShown())
        QCoreApplication::quit();
}

