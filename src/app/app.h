#pragma once

#include "app/auxiliarywindows.h"
#include "app/bookmarkedfolderitem.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class DocumentInterface;
class FileGit;
class MainWindowInterface;
class MarkdownFile;
class RecentFiles;
class SentryClient;
class SettingsProvider;
class SingleInstance;
class QWidget;

// The one application object: start-up, the single instance, the menu
// commands, the main windows in the order they were made, and the shared
// state the rest of the program reads (settings, recent files, the front-most
// main window, the Home document). main() makes it; the shell's windows and
// menu entries are given it when they are made, and the rooms below the shell
// reach it only through the signals the shell connects.
class App : public QObject
{
    Q_OBJECT

public:
    // The program's name and version data beside its identity
    // (platform/identity.h).
    static QString descriptiveText() { return QStringLiteral("Marvolin Markdown Reader and Editor"); }
    // When this build was made, in the local time zone
    // (Identity::buildDateTime()).
    static QDateTime BuildDateTime();
    // The application images, loaded once from the resources.
    static QImage icon512();
    static QImage icon1024();

    // The settings key of the crash-report DSN; its default is the build's.
    static QString crashReportDsnKey() { return QStringLiteral("crashReportDSN"); }
    static QString builtInCrashReportDsn();
    // The update feed's address.
    static QString updateFeedAddress();

    explicit App(QObject *parent = nullptr);
    ~App() override;

    // ---- Shared state

    // The program's settings store (SettingsProvider::instance()).
    SettingsProvider *settings();

    // The recent-files list. Its Updated signal regenerates the Home document
    // once start-up has attached it.
    RecentFiles *recents();

    // The current main window, or nullptr.
    MainWindowInterface *frontmostWindow() const;
    // A main window calls this when it is activated.
    void setFrontmostWindow(MainWindowInterface *window);
    // Clears the front-most window when it is `window`.
    void clearFrontmostWindow(MainWindowInterface *window);

    // A main window calls this when it closes, once its documents were saved
    // or discarded: it is no longer the front-most one, and on Linux and
    // Windows the program quits when no main window is left (on macOS it
    // stays). Only after start-up: a later instance keeps to its own end.
    void mainWindowClosing(MainWindowInterface *window);

    // Makes sure frontmostWindow() is set: the last main window made that is
    // still shown, or a new one, shown, when there is none.
    void getFrontmostWindow();

    // The open main windows, in the order they were made.
    QList<MainWindowInterface *> mainWindows() const { return m_mainWindows; }
    // The open document of any main window, other than `except`, that holds
    // the file a path leads to; null when none does.
    MarkdownFile *documentHolding(const QString &nativePath, const MarkdownFile *except = nullptr) const;

    // Opens `file` in the front main window (made when none is open), or in a
    // new main window with `newWindow`; the window puts it first in the recent
    // files. A file a main window holds already is shown there, with or
    // without `newWindow`.
    void OpenFile(const BookmarkedFolderItem &file, bool newWindow);

    // The preview's links, connected to its DocumentLinkPressed and
    // RecentLinkPressed: a file or folder beside the document opens; a
    // recent-file link opens the recent-files list's own entry, and only
    // while the list holds that file.
    void openLinkedDocument(const QString &nativePath, bool newWindow);
    // A recent-file link to a file the list holds but that is gone says so
    // and offers to remove it from the list.
    void openRecentLink(const QString &url, bool newWindow);
    // "Open in New Window" of a sidebar row: a new main window that opens no
    // pinned files shows the file.
    void openInNewWindow(const QString &nativePath);
    // A main window changed the pinned files: every main window shows the
    // pins anew.
    void onPinsChanged();
    // A main window found pinned files gone: asks, over `window` (as
    // questions the user did not ask for), whether each is to leave the
    // pinned files, once per file and run (a file kept is not asked about
    // again by the next window that opens the pins).
    void offerToForgetPins(const QStringList &nativePaths, QWidget *window);
    // Whether diffs show while editing, as the setting "showDiffs" read at
    // start-up.
    bool ShowDiffs() const { return m_showDiffs; }
    // The view a document opens in: the setting "defaultView" as it reads
    // now, so that a change in the settings window reaches the next document
    // opened (0 the preview, 1 the editor, 2 both side by side; the preview
    // for anything else, or without settings).
    int DefaultView() const;

    // The generated Home document ("home.md" in the program's private
    // temporary folder) and its template in the resources.
    BookmarkedFolderItem HomeFile() const;
    BookmarkedFolderItem HomeTemplate() const;

    // The crash-report client; nullptr until start-up has set it up.
    SentryClient *sentry() const { return m_sentry; }

    // ---- The windows the shell opens but does not build

    // Makes the main windows (opening the pinned files when `loadPins`);
    // without a factory (tests register their own) the shell makes the
    // program's document window.
    using MainWindowFactory = std::function<MainWindowInterface *(bool loadPins)>;
    void setMainWindowFactory(MainWindowFactory factory);
    // The settings, about, error-report, updater and commit windows.
    void setAuxiliaryWindows(const AuxiliaryWindows &windows);

    // Makes a new main window, adds it to the main windows and shows it (not
    // stored as front-most).
    MainWindowInterface *newMainWindow(bool loadPins = true);

    // ---- Start-up

    // Binds the menu entries to their commands (once, before Opening;
    // menucommands.cpp).
    void _ApplicationAddMenuHandlers();

    // Start-up once the event loop runs. `arguments` are the program's
    // arguments without the program itself. A later instance hands its files
    // to the first and quits; the first instance sets up everything, shows
    // its main window, opens the files among `arguments` (telling of those
    // that are not Markdown files) and tells the user, over that window,
    // when its settings could not be read.
    void Opening(const QStringList &arguments);

    // Whether this process found another instance running.
    bool isLaterInstance() const { return m_laterInstance; }

    // Opens a Markdown file the system handed over; another file is not
    // opened, which the window tells the user; folders are ignored.
    void DocumentOpened(const QString &nativePath);

    // The user asked for the program again with no file (a dock click, a
    // later launch): shows the front main window, or a new one.
    void reopen();

    // An error nothing handled: the error-report window takes over.
    bool UnhandledException(const UnhandledError &error);

    // Sets up the crash-report client for `dsn`. An empty or placeholder DSN
    // quits the program with status 1 and returns false.
    bool InitializeSentry(const QString &dsn);

    // Closes the hand-over connection and quits with status 0.
    void doQuit();

    // One message from a later instance: "load=<shell path>" opens the file;
    // "focus=Nil" (or an empty value) shows the front main window; a focus
    // message with another value opens it as a path; other keys are ignored.
    // Messages that arrive during start-up wait until it is done.
    void onIPCDataAvailable(const QString &message);

    // ---- Update check

    // Runs the update check when the updater's schedule says it is due
    // (KorvantiUpdater::checkWhenDue), or always when `forced`.
    void checkForUpdates(bool forced);

    // ---- Home document

    // Writes the Home document anew from the template and the recent files
    // (into the program's private temporary folder, made again whenever it
    // is missing). Throws RuntimeException when the template cannot be read
    // or the document cannot be written.
    void rebuildHome();

    // The recent files changed: rebuilds the Home document and has every main
    // window reload its Home row.
    void onRecentsUpdated();

    // ---- Menus (menucommands.cpp)

    // Sets which entries can be chosen from the front document and refills
    // the Recent submenu. Runs whenever a menu opens and before a menu
    // shortcut acts.
    void Event_MenuBarSelected();

    // The menu commands; each returns true when it handled the command.
    // Settings and Check for Updates do nothing, and answer false, while no
    // settings window or updater is registered (setAuxiliaryWindows).
    bool _EditSettings_Action();
    bool _ExportDiffPDF_Action();
    bool _ExportSourcePDF_Action();
    bool _ExportVisualHTML_Action();
    bool _ExportVisualPDF_Action();
    bool _FileNew_Action();
    bool _FileOpen_Action();
    bool _FileSave_Action();
    bool _FileSaveAs_Action();
    bool _GitAdd_Action();
    bool _GitCommit_Action();
    bool _GitFetch_Action();
    bool _GitPush_Action();
    bool _GitRefresh_Action();
    bool _HelpAbout_Action();
    bool _HelpCheckforUpdates_Action();
    bool _PrintDiff_Action();
    bool _PrintSource_Action();
    bool _PrintVisual_Action();
    bool _RecentClear_Action();

    // The tray item's menu: "About", "Check for Updates" and "Quit", popped
    // up at the pointer. About shows the about window, Check for Updates runs
    // the weekly check (not forced), Quit quits as the menu bar's Quit does.
    void showMenu();

    // Quit: closes every window (each asks to save its documents) and quits
    // once all of them closed.
    void quit();

    // Tells the user, in one message over the front main window, about the
    // damage the settings store found and set aside since the last time.
    void tellSettingsDamage();
    // The first instance could not listen: launches meanwhile reach nothing.
    void tellNotListening();
    // A later instance could not reach the first: its files were not opened.
    void tellHandOverFailed(const QList<BookmarkedFolderItem> &files);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The front document, after making sure a main window exists.
    DocumentInterface *frontDocument();
    // Runs `command` on the front document, if there is one; true.
    bool withFrontDocument(const std::function<void(DocumentInterface *)> &command);
    // Runs a git operation on the front document; a refusal is shown.
    bool runGit(const std::function<void(FileGit *)> &operation);
    void handleInstanceMessage(const QString &message);
    // Says that a recent file is gone and removes it from the list if the
    // user wishes.
    void offerToForgetRecent(const BookmarkedFolderItem &file);
    // The main window that `widget` is, or nullptr.
    MainWindowInterface *mainWindowOf(const QWidget *widget) const;
    // Whether a main window other than `except` is shown.
    bool anyMainWindowShown(const QWidget *except = nullptr) const;

    RecentFiles *m_recents = nullptr;
    SentryClient *m_sentry = nullptr;
    SingleInstance *m_ipc = nullptr;
    QPointer<QWidget> m_frontmostWindow;
    QList<MainWindowInterface *> m_mainWindows;
    MainWindowFactory m_mainWindowFactory;
    AuxiliaryWindows m_windows;
    bool m_showDiffs = false;
    bool m_laterInstance = false;
    bool m_started = false;
    bool m_quitting = false;
    QStringList m_pendingMessages;
    // The missing pinned files asked about in this run.
    QStringList m_askedPins;
    QString m_homeFile;
};
