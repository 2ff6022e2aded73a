#pragma once

#include "app/bookmarkedfolderitem.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class MainWindowInterface;
class RecentFiles;
class SentryClient;
class SettingsProvider;
class QWidget;

// The one application object: start-up, the single instance, the menu
// commands, and the shared state the rest of the program reads (settings,
// recent files, the front-most main window, the Home document).
//
// App::instance() is reachable from anywhere at any time, also in tests and
// before start-up has run: the shared accessors make what they return on
// first use.
class App : public QObject
{
    Q_OBJECT

public:
    // Names the settings and application-data folder, the single-instance
    // lock, the Home document's temporary folder and the update feed's key.
    static QString bundleIdentifier() { return QStringLiteral("com.korvantivuduravuzozezo.marvolin"); }

    explicit App(QObject *parent = nullptr);
    ~App() override;

    // The application object; made (as a child of the QApplication) when
    // none exists yet.
    static App *instance();

    // The settings store for the bundle identifier.
    SettingsProvider *settings();

    // The recent-files list. Its Updated signal regenerates the Home document
    // once start-up has attached it.
    RecentFiles *recents();

    // The current main window, or nullptr.
    MainWindowInterface *frontmostWindow() const;
    // A main window calls this when it is activated.
    void setFrontmostWindow(MainWindowInterface *window);
    // A main window calls this when it closes: clears the front-most window
    // when it is `window`.
    void clearFrontmostWindow(MainWindowInterface *window);

    // Makes sure frontmostWindow() is set: the last main window among the
    // top-level windows, or a new one, shown, when there is none.
    void getFrontmostWindow();

    // Opens `file` in the front main window (made when none is open), or in a
    // new main window with `newWindow`; the window puts it first in the recent
    // files.
    void OpenFile(const BookmarkedFolderItem &file, bool newWindow);

    // Whether diffs show while editing, as the setting "showDiffs" read at
    // start-up.
    bool ShowDiffs() const { return m_showDiffs; }

    // The generated Home document ("home.md" in the program's private
    // temporary folder) and its template in the resources.
    BookmarkedFolderItem HomeFile() const;
    BookmarkedFolderItem HomeTemplate() const;

    // Writes the Home document anew from the template and the recent files
    // (into the program's private temporary folder, made again whenever it
    // is missing). Throws RuntimeException when the template cannot be read
    // or the document cannot be written.
    void rebuildHome();

    // The recent files changed: rebuilds the Home document and has every main
    // window reload its Home row.
    void onRecentsUpdated();

    // The crash-report client; nullptr until start-up has set it up.
    SentryClient *sentry() const { return m_sentry; }

    // Makes the main windows: the real main window class registers itself
    // here. Until one is registered a plain stand-in window is used.
    using MainWindowFactory = std::function<MainWindowInterface *()>;
    void setMainWindowFactory(MainWindowFactory factory);

    // Makes a new main window and shows it (not stored as front-most).
    MainWindowInterface *newMainWindow();

private:
    static App *s_instance;

    std::unique_ptr<SettingsProvider> m_settings;
    RecentFiles *m_recents = nullptr;
    SentryClient *m_sentry = nullptr;
    QPointer<QWidget> m_frontmostWindow;
    MainWindowFactory m_mainWindowFactory;
    bool m_showDiffs = false;
    QString m_homeFile;
};
