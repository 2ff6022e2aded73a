#include "app/app.h"

#include "app/appmainwindow.h"

#include "app/commandline.h"
#include "app/homedocument.h"
#include "app/mainmenubar.h"
#include "app/mainwindowinterface.h"
#include "app/recentfiles.h"
#include "app/singleinstance.h"
#include "document/pinnedfiles.h"
#include "platform/deferredcall.h"
#include "platform/dialogs.h"
#include "platform/filetypegroup1.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/privatefiles.h"
#include "platform/runtimeexception.h"
#include "platform/sentryclient.h"
#include "platform/settingsprovider.h"
#include "platform/specialfolders.h"
#include "platform/typingpause.h"
#include "windows/korvantiupdater.h"
#include "windows/windowsettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace {

QImage loadImage(const QString &name)
{
    return QImage(QDir(SpecialFolders::resources()).filePath(QStringLiteral("images/") + name + QStringLiteral(".png")));
}

} // namespace

App::App(QObject *parent)
    : QObject(parent)
    , m_windows(AuxiliaryWindows::program(this))
{
}

App::~App() = default;

QDateTime App::BuildDateTime()
{
    return Identity::buildDateTime();
}

QImage App::icon512()
{
    static const QImage image = loadImage(QStringLiteral("icon512"));
    return image;
}

// Read each time it is asked for: only the updater's window shows it, and
// only once a check finds a feed. Kept, its 4 MB would stay for the whole run.
QImage App::icon1024()
{
    return loadImage(QStringLiteral("icon1024"));
}

QString App::builtInCrashReportDsn()
{
    return QStringLiteral(MARVOLIN_CRASH_REPORT_DSN);
}

QString App::updateFeedAddress()
{
    return QStringLiteral(MARVOLIN_UPDATE_FEED);
}

// ---- Shared state

SettingsProvider *App::settings()
{
    return SettingsProvider::instance();
}

RecentFiles *App::recents()
{
    if (!m_recents) {
        m_recents = new RecentFiles(settings(), [this]() { return QList<BookmarkedFolderItem>{HomeFile(), HomeTemplate()}; },
                                    this);
    }
    return m_recents;
}

MainWindowInterface *App::frontmostWindow() const
{
    return dynamic_cast<MainWindowInterface *>(m_frontmostWindow.data());
}

void App::setFrontmostWindow(MainWindowInterface *window)
{
    m_frontmostWindow = window ? window->windowWidget() : nullptr;
}

void App::clearFrontmostWindow(MainWindowInterface *window)
{
    if (window && m_frontmostWindow == window->windowWidget())
        m_frontmostWindow = nullptr;
}

void App::mainWindowClosing(MainWindowInterface *window)
{
    clearFrontmostWindow(window);
#if !defined(Q_OS_MACOS)
    // Programs on Linux and Windows end with their last main window; the
    // window asked its own save questions before it let itself close. A later
    // instance, and a shell whose start-up has not run, stay.
    if (!m_started)
        return;
    QWidget *closing = window ? window->windowWidget() : nullptr;
    // The window is still visible while it closes: look once it has gone.
    deferCall(this, 0, [this, closing = QPointer<QWidget>(closing)]() {
        if (!anyMainWindowShown(closing))
            doQuit();
    });
#endif
}

void App::setMainWindowFactory(MainWindowFactory factory)
{
    m_mainWindowFactory = std::move(factory);
}

void App::setAuxiliaryWindows(const AuxiliaryWindows &windows)
{
    m_windows = windows;
}

MainWindowInterface *App::newMainWindow(bool loadPins)
{
    MainWindowInterface *window = m_mainWindowFactory ? m_mainWindowFactory(loadPins) : new AppMainWindow(this, loadPins);
    QWidget *widget = window->windowWidget();
    m_mainWindows << window;
    // Only the pointer is compared once the window is gone.
    connect(widget, &QObject::destroyed, this, [this, window]() { m_mainWindows.removeAll(window); });
    widget->show();
    widget->raise();
    widget->activateWindow();
    return window;
}

MainWindowInterface *App::mainWindowOf(const QWidget *widget) const
{
    for (MainWindowInterface *window : m_mainWindows) {
        if (widget && window->windowWidget() == widget)
            return window;
    }
    return nullptr;
}

bool App::anyMainWindowShown(const QWidget *except) const
{
    return std::any_of(m_mainWindows.begin(), m_mainWindows.end(), [except](MainWindowInterface *window) {
        return window->windowWidget() != except && window->windowWidget()->isVisible();
    });
}

void App::getFrontmostWindow()
{
    if (frontmostWindow())
        return;
    // The last main window made that is still open wins; a closed window
    // that was kept is no longer open.
    for (qsizetype index = m_mainWindows.size() - 1; index >= 0; --index) {
        if (!m_mainWindows.at(index)->windowWidget()->isHidden()) {
            setFrontmostWindow(m_mainWindows.at(index));
            return;
        }
    }
    setFrontmostWindow(newMainWindow());
}

void App::OpenFile(const BookmarkedFolderItem &file, bool newWindow)
{
    // A file open in a window is one document: that window shows it, and no
    // new window stays empty for it.
    if (newWindow && !documentHolding(file.nativePath()))
        setFrontmostWindow(newMainWindow());
    else
        getFrontmostWindow();
    frontmostWindow()->OpenDocument(file, true);
}

MarkdownFile *App::documentHolding(const QString &nativePath, const MarkdownFile *except) const
{
    for (MainWindowInterface *window : m_mainWindows) {
        const auto *main = dynamic_cast<const AppMainWindow *>(window);
        if (MarkdownFile *holder = main ? main->documentHolding(nativePath, except) : nullptr)
            return holder;
    }
    return nullptr;
}

void App::openLinkedDocument(const QString &nativePath, bool newWindow)
{
    OpenFile(BookmarkedFolderItem::FromFolderItem(nativePath), newWindow);
}

void App::openInNewWindow(const QString &nativePath)
{
    newMainWindow(false)->OpenDocument(BookmarkedFolderItem::FromFolderItem(nativePath), true);
}

void App::onPinsChanged()
{
    for (MainWindowInterface *window : std::as_const(m_mainWindows))
        window->ReloadPins();
}

void App::openRecentLink(const QString &url, bool newWindow)
{
    const BookmarkedFolderItem file = HomeDocument::fileFromRecentLink(url);
    if (file.isNull())
        return;
    if (!file.exists()) {
        // The Home document lists the files as they were when it was made; a
        // click on one gone since is not left unanswered.
        if (recents()->holds(file))
            offerToForgetRecent(file);
        return;
    }
    for (const BookmarkedFolderItem &entry : recents()->Files()) {
        if (entry.sameFile(file)) {
            OpenFile(entry, newWindow);
            return;
        }
    }
}

namespace {

// Says that a file of a list (`listName`) can no longer be found, where it was,
// and asks, as a question the user did not ask for, whether to take it off
// the list: `remove` runs for Remove.
void askToForgetMissing(const QString &title, const QString &message, const QString &nativePath, const QString &listName,
                        const QString &removeCaption, QWidget *window, std::function<void()> remove)
{
    const QString explanation = QStringLiteral("It was at %1, and may have been moved, renamed or deleted. "
                                               "Do you wish to remove it from the %2?")
                                    .arg(nativePath, listName);
    Dialogs::showUnasked(Dialogs::message(Dialogs::Icon::Caution, title, message, explanation,
                                          {.action = removeCaption, .cancel = QStringLiteral("Keep")}),
                         window, [remove = std::move(remove)](Dialogs::Button answer) {
                             if (answer == Dialogs::Button::Action)
                                 remove();
                         });
}

} // namespace

void App::offerToForgetRecent(const BookmarkedFolderItem &file)
{
    askToForgetMissing(QStringLiteral("Recent File Missing"),
                       QStringLiteral("The file \u201C%1\u201D can no longer be found.").arg(file.name()), file.nativePath(),
                       QStringLiteral("recent files"), QStringLiteral("Remove"),
                       frontmostWindow() ? frontmostWindow()->windowWidget() : nullptr,
                       [this, file]() { recents()->RemoveRecent(file); });
}

void App::offerToForgetPins(const QStringList &nativePaths, QWidget *window)
{
    for (const QString &file : nativePaths) {
        const bool asked = std::any_of(m_askedPins.cbegin(), m_askedPins.cend(),
                                       [&file](const QString &earlier) { return Paths::sameFile(earlier, file); });
        if (asked)
            continue;
        m_askedPins << file;
        askToForgetMissing(QStringLiteral("Pinned File Missing"),
                           QStringLiteral("The pinned file \u201C%1\u201D can no longer be found.").arg(QFileInfo(file).fileName()),
                           file, QStringLiteral("pinned files"), QStringLiteral("Remove from the pinned files"), window,
                           [self = QPointer<App>(this), file]() {
                               PinnedFiles::setPinned(file, false);
                               if (self)
                                   self->onPinsChanged();
                           });
    }
}

int App::DefaultView() const
{
    try {
        return windowSettings::viewIndex(SettingsProvider::instance()->Lookup(QStringLiteral("defaultView"), QStringLiteral("0")));
    } catch (const RuntimeException &) {
        return 0;
    }
}

BookmarkedFolderItem App::HomeFile() const
{
    if (!m_homeFile.isEmpty())
        return BookmarkedFolderItem::fromNativePath(m_homeFile);
    return BookmarkedFolderItem::fromNativePath(
        QDir(SpecialFolders::temporary()).filePath(Identity::bundleIdentifier() + QStringLiteral("/home.md")));
}

BookmarkedFolderItem App::HomeTemplate() const
{
    return BookmarkedFolderItem::fromNativePath(QDir(SpecialFolders::resources()).filePath(QStringLiteral("home.md")));
}

// ---- Start-up

void App::Opening(const QStringList &arguments)
{
    settings();
    if (!InitializeSentry(settings()->Lookup(crashReportDsnKey(), builtInCrashReportDsn())))
        return;
    QApplication::setQuitOnLastWindowClosed(false);

    const QString folder = QDir(SpecialFolders::applicationData()).filePath(Identity::bundleIdentifier());
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            throw RuntimeException(QStringLiteral("The folder \"%1\" could not be made.").arg(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    m_ipc = new SingleInstance(folder, Identity::bundleIdentifier() + QStringLiteral(".mutex"), this);

    const QStringList tokens = CommandLine::parseArguments(CommandLine::tail(QCoreApplication::applicationFilePath(), arguments));
    const QList<BookmarkedFolderItem> files = CommandLine::forwardedFiles(tokens);

    if (!m_ipc->tryEnter()) {
        m_laterInstance = true;
        if (!m_ipc->send(CommandLine::handOverMessages(files))) {
            tellHandOverFailed(files);
            QCoreApplication::exit(1);
            return;
        }
        deferCall(this, 1000, [this]() { doQuit(); });
        return;
    }

    // The questions the program raises by itself wait for a pause in the
    // user's typing.
    TypingPause::watch();
    // What the program put into the temporary folder goes with it; it is
    // the first instance's alone.
    connect(qApp, &QCoreApplication::aboutToQuit, this, []() { PrivateFiles::removeMade(); });
    // Damage found later, when the file was spoilt from outside, is told too.
    settings()->setDamageListener([self = QPointer<App>(this)]() {
        if (self && self->m_started)
            deferCall(self, 0, [self]() { self->tellSettingsDamage(); });
    });

    connect(m_ipc, &SingleInstance::messageReceived, this, &App::onIPCDataAvailable);
    const bool listening = m_ipc->listen();
    checkForUpdates(false);
    connect(recents(), &RecentFiles::Updated, this, &App::onRecentsUpdated, Qt::UniqueConnection);
    rebuildHome();
    // Read once: the documents of every main window open with it.
    m_showDiffs = settings()->LookupBoolean(QStringLiteral("showDiffs"), false);
    setFrontmostWindow(newMainWindow());
    m_started = true;

    // Linux has no open-document event: a file manager starts the program
    // with the files on its command line.
    for (const QString &argument : arguments)
        DocumentOpened(BookmarkedFolderItem::fromNativePath(argument).nativePath());
    const QStringList waiting = std::exchange(m_pendingMessages, {});
    for (const QString &message : waiting)
        handleInstanceMessage(message);
    // Over the first window, once it stands.
    deferCall(this, 0, [this]() { tellSettingsDamage(); });
    if (!listening)
        deferCall(this, 0, [this]() { tellNotListening(); });
}

void App::tellNotListening()
{
    const QString explanation = QStringLiteral("Marvolin could not open its socket for later launches: %1. Files handed to "
                                               "Marvolin by a file manager or from the command line are not opened until it "
                                               "is started again; open them with File > Open meanwhile.")
                                    .arg(m_ipc->listenError());
    Dialogs::showUnasked(Dialogs::message(Dialogs::Icon::Caution, QStringLiteral("Marvolin"),
                                          QStringLiteral("Files opened while Marvolin runs cannot reach this window."), explanation),
                         frontmostWindow() ? frontmostWindow()->windowWidget() : nullptr);
}

void App::tellHandOverFailed(const QList<BookmarkedFolderItem> &files)
{
    QStringList names;
    for (const BookmarkedFolderItem &file : files)
        names << file.nativePath();
    const QString explanation = names.isEmpty()
                                    ? QStringLiteral("Bring its window to the front to go on.")
                                    : QStringLiteral("Not opened: %1. Open it with File > Open in the running Marvolin.")
                                          .arg(names.join(QStringLiteral(", ")));
    Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Stop, QStringLiteral("Marvolin"),
                                          QStringLiteral("Marvolin is running but could not be reached."), explanation));
}

void App::tellSettingsDamage()
{
    const QList<SettingsProvider::Damage> damage = settings()->takeDamage();
    if (damage.isEmpty())
        return;
    QStringList explanation;
    for (const SettingsProvider::Damage &found : damage) {
        if (found.keptAs.isEmpty()) {
            explanation << found.reason;
        } else {
            explanation << found.reason + QLatin1Char(' ')
                               + QStringLiteral("It was kept as \"%1\"; the settings that could still be read are in use.").arg(found.keptAs);
        }
    }
    Dialogs::showUnasked(Dialogs::message(Dialogs::Icon::Caution, QStringLiteral("Marvolin"),
                                          QStringLiteral("The settings could not be read."), explanation.join(QStringLiteral("\n\n"))),
                         frontmostWindow() ? frontmostWindow()->windowWidget() : nullptr);
}

void App::DocumentOpened(const QString &nativePath)
{
    const BookmarkedFolderItem file = BookmarkedFolderItem::FromFolderItem(nativePath);
    // A path named like a Markdown file goes to the window even when it is a
    // folder or missing, and so does any other file: the window tells the
    // user what is wrong with it, or that it was not opened. Other folders
    // are not documents.
    if (file.isNull() || (file.isFolder() && !FileTypeGroup1::MarkdownDocument().accepts(file.nativePath())))
        return;
    getFrontmostWindow();
    frontmostWindow()->OpenDocument(file, true);
}

void App::reopen()
{
    if (MainWindowInterface *window = frontmostWindow()) {
        QWidget *widget = window->windowWidget();
        widget->showNormal();
        widget->raise();
        widget->activateWindow();
        return;
    }
    // The new window stores itself as front-most once it is activated.
    newMainWindow();
}

bool App::UnhandledException(const UnhandledError &error)
{
    // The window takes over: it offers to send the report and then ends the
    // program with a status that is not 0.
    if (m_windows.reportError) {
        m_windows.reportError(error);
    } else {
        qWarning("Marvolin: unhandled %s: %s", qPrintable(error.typeName), qPrintable(error.message));
        QCoreApplication::exit(error.exitStatus());
    }
    return true;
}

bool App::InitializeSentry(const QString &dsn)
{
    SentryClient *client = SentryClient::forProgram(dsn, BuildDateTime());
    if (!client) {
        QCoreApplication::exit(1);
        return false;
    }
    m_sentry = client;
    return true;
}

void App::doQuit()
{
    if (m_ipc)
        m_ipc->close();
    QCoreApplication::exit(0);
}

void App::onIPCDataAvailable(const QString &message)
{
    // The update check may wait in a local event loop during start-up: what
    // arrives meanwhile waits for the first window.
    if (!m_started) {
        m_pendingMessages << message;
        return;
    }
    handleInstanceMessage(message);
}

void App::handleInstanceMessage(const QString &message)
{
    const CommandLine::Request request = CommandLine::readMessage(message);
    switch (request.action) {
    case CommandLine::Request::Action::Focus:
        getFrontmostWindow();
        reopen();
        break;
    case CommandLine::Request::Action::Open:
        OpenFile(BookmarkedFolderItem::fromShellPath(request.shellPath), false);
        break;
    case CommandLine::Request::Action::None:
        break;
    }
}

// ---- Update check

void App::checkForUpdates(bool forced)
{
    KorvantiUpdater::checkWhenDue(settings(), forced, [this, forced]() {
        if (m_windows.checkForUpdates)
            m_windows.checkForUpdates(Identity::bundleIdentifier(), updateFeedAddress(), !forced, &App::icon1024);
    });
}

// ---- Home document

void App::rebuildHome()
{
    m_homeFile = HomeDocument::write(HomeTemplate().nativePath(), recents()->Files());
}

void App::onRecentsUpdated()
{
    rebuildHome();
    for (MainWindowInterface *window : std::as_const(m_mainWindows))
        window->ReloadHome();
}

bool App::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FileOpen:
        if (watched == qApp) {
            DocumentOpened(static_cast<QFileOpenEvent *>(event)->file());
            return true;
        }
        break;
    case QEvent::ShortcutOverride: {
        // Once per key press (the event then climbs the focus widget's
        // parents), and only in a main window, where the menu's shortcuts
        // live.
        const auto *key = static_cast<QKeyEvent *>(event);
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        if (watched != target || !mainWindowOf(QApplication::activeWindow()))
            break;
        const QKeySequence pressed(key->keyCombination());
        if (MainMenuBar::instance()->shortcuts().contains(pressed)) {
            UnhandledExceptions::guard([this, &pressed]() {
                // Save is offered only for a changed document: keys typed
                // just before its shortcut reach the document first, so that
                // it finds them. No other shortcut waits for the editor's
                // page (Copy answers at once); the commands that read the
                // text settle the edits themselves.
                if (pressed == MenuItems::FileSave()->shortcut()) {
                    MainWindowInterface *window = frontmostWindow();
                    DocumentInterface *document = window ? window->currentViewer() : nullptr;
                    if (document && !document->IsChanged())
                        document->SettleEdits();
                }
                Event_MenuBarSelected();
            });
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
