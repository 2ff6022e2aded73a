#include "app/app.h"

#include "app/mainwindowinterface.h"
#include "app/recentfiles.h"
#include "app/settingsprovider.h"
#include "app/standinmainwindow.h"
#include "platform/specialfolders.h"

#include <QApplication>
#include <QDir>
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
