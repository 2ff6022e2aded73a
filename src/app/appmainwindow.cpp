#include "app/appmainwindow.h"

#include "app/app.h"
#include "app/mainmenubar.h"
#include "app/recentfiles.h"
#include "document/markdownfile.h"

#include <QMenuBar>

AppMainWindow::AppMainWindow(bool loadPins)
    : windowMain(loadPins)
{
    installServices();
    MainMenuBar::instance()->installOn(menuBar());
}

void AppMainWindow::OpenDocument(const BookmarkedFolderItem &file, bool show)
{
    windowMain::OpenDocument(file.nativePath(), show);
}

void AppMainWindow::installServices()
{
    windowMain::Services services;
    services.addRecentFile = [](const QString &nativePath) {
        App::instance()->recents()->UpdateRecents(BookmarkedFolderItem::FromFolderItem(nativePath));
    };
    services.homeFile = []() { return App::instance()->HomeFile().nativePath(); };
    services.homeTemplate = []() { return App::instance()->HomeTemplate().nativePath(); };
    services.newWindow = [](bool loadPins) -> windowMain * {
        auto *window = new AppMainWindow(loadPins);
        window->show();
        window->raise();
        window->activateWindow();
        return window;
    };
    services.activated = [](windowMain *window) {
        App::instance()->setFrontmostWindow(dynamic_cast<AppMainWindow *>(window));
    };
    services.closing = [](windowMain *window) {
        App::instance()->mainWindowClosing(dynamic_cast<AppMainWindow *>(window));
    };
    services.openLinkedDocument = [](const QString &nativePath, bool newWindow) {
        App::instance()->openLinkedDocument(nativePath, newWindow);
    };
    services.openRecentLink = [](const QString &url, bool newWindow) { App::instance()->openRecentLink(url, newWindow); };
    windowMain::setServices(services);
}
