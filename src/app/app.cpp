#include "app/app.h"

#include "app/homedocument.h"
#include "app/mainwindowinterface.h"
#include "app/recentfiles.h"
#include "app/settingsprovider.h"
#include "app/standinmainwindow.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

App *App::s_instance = nullptr;

App::App(QObject *parent)
    : QObject(parent)
{
    s_instance = this;
}

App::~App()
{
    if (s_instance == this)
        s_instance = nullptr;
}

App *App::instance()
{
    if (!s_instance)
        new App(qApp);
    return s_instance;
}

SettingsProvider *App::settings()
{
    if (!m_settings)
        m_settings = std::make_unique<SettingsProvider>(bundleIdentifier());
    return m_settings.get();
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

void App::setMainWindowFactory(MainWindowFactory factory)
{
    m_mainWindowFactory = std::move(factory);
}

MainWindowInterface *App::newMainWindow()
{
    MainWindowInterface *window = m_mainWindowFactory ? m_mainWindowFactory() : new StandInMainWindow();
    QWidget *widget = window->windowWidget();
    widget->show();
    widget->raise();
    widget->activateWindow();
    return window;
}

void App::getFrontmostWindow()
{
    if (frontmostWindow())
        return;
    // The last open main window in the window list wins, as the list is
    // walked to its end. The list is in the order the windows were made; a
    // closed window that was kept is no longer open.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    qsizetype last = -1;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = dynamic_cast<MainWindowInterface *>(widget);
        if (!window || widget->isHidden())
            continue;
        const qsizetype position = windows.indexOf(widget->windowHandle());
        if (position > last) {
            last = position;
            setFrontmostWindow(window);
        }
    }
    if (!frontmostWindow())
        setFrontmostWindow(newMainWindow());
}

void App::OpenFile(const BookmarkedFolderItem &file, bool newWindow)
{
    if (newWindow)
        setFrontmostWindow(newMainWindow());
    else
        getFrontmostWindow();
    frontmostWindow()->OpenDocument(file, true);
}

BookmarkedFolderItem App::HomeFile() const
{
    if (!m_homeFile.isEmpty())
        return BookmarkedFolderItem::fromNativePath(m_homeFile);
    return BookmarkedFolderItem::fromNativePath(
        QDir(SpecialFolders::temporary()).filePath(bundleIdentifier() + QStringLiteral("/home.md")));
}

BookmarkedFolderItem App::HomeTemplate() const
{
    return BookmarkedFolderItem::fromNativePath(QDir(SpecialFolders::resources()).filePath(QStringLiteral("home.md")));
}

namespace {

// The folder the Home document goes into, private to the user. Made again
// whenever it went missing. When another user squats on the usual name, a
// folder with a random name takes its place for the rest of the run.
QString homeFolder()
{
    const QString folder = SpecialFolders::privateTemporaryFolder(App::bundleIdentifier());
    if (!folder.isEmpty())
        return folder;
    static QString fallback;
    if (fallback.isEmpty() || !QFileInfo(fallback).isDir()) {
        QTemporaryDir made(QDir(SpecialFolders::temporary()).filePath(App::bundleIdentifier() + QStringLiteral("-XXXXXX")));
        made.setAutoRemove(false);
        if (!made.isValid())
            throw RuntimeException(QStringLiteral("The folder for the Home document could not be made."));
        fallback = made.path();
    }
    return fallback;
}

} // namespace

void App::rebuildHome()
{
    QFile templateFile(HomeTemplate().nativePath());
    if (!templateFile.open(QIODevice::ReadOnly))
        throw RuntimeException(QStringLiteral("The Home document's template \"%1\" could not be read.").arg(templateFile.fileName()));
    const QString templateText = QString::fromUtf8(templateFile.readAll());
    templateFile.close();

    const QString path = QDir(homeFolder()).filePath(QStringLiteral("home.md"));
    QSaveFile file(path);
    const QByteArray text = HomeDocument::text(templateText, recents()->Files()).toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text) != text.size() || !file.commit())
        throw RuntimeException(QStringLiteral("The Home document \"%1\" could not be written.").arg(path));
    m_homeFile = path;
}

void App::onRecentsUpdated()
{
    rebuildHome();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = dynamic_cast<MainWindowInterface *>(widget))
            window->ReloadHome();
    }
}
