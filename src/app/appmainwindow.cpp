/*
 * Ties a document window to the application object in both directions. Questions the window has go
 * out through a Services bundle passed to the base constructor, and events in the window come back
 * as signals connected in the constructor body. The bundle's callbacks keep a plain App pointer,
 * so App must stay alive as long as they can be called.
 */
#include "app/appmainwindow.h"

#include "app/app.h"
#include "app/documentagent.h"
#include "app/mainmenubar.h"
#include "app/recentfiles.h"
#include "document/markdownfile.h"

#include <QMenuBar>

AppMainWindow::AppMainWindow(App *app, bool loadPins)
    : windowMain(servicesOf(app), loadPins)
{
    MainMenuBar::instance()->installOn(menuBar());
    connect(this, &windowMain::RecentFileUsed, app, [app](const QString &nativePath) {
        app->recents()->UpdateRecents(BookmarkedFolderItem::FromFolderItem(nativePath));
    });
    // With `app` as the context object, Qt drops the connection when either the window or App is
    // destroyed.
    connect(this, &windowMain::Activated, app, [app, this]() { app->setFrontmostWindow(this); });
    connect(this, &windowMain::Closing, app, [app, this]() { app->mainWindowClosing(this); });
    connect(this, &windowMain::DocumentLinkFollowed, app, &App::openLinkedDocument);
    connect(this, &windowMain::RecentLinkFollowed, app, &App::openRecentLink);
    connect(this, &windowMain::OpenInNewWindowRequested, app, &App::openInNewWindow);
    connect(this, &windowMain::PinsChanged, app, &App::onPinsChanged);
    connect(this, &windowMain::PinnedFilesMissing, app, [app, this](const QStringList &files) { app->offerToForgetPins(files, this); });
    connect(this, &windowMain::AgentWindowRequested, this, [](MarkdownFile *document) {
        document->showAgentWindow(DocumentAgentLink::newAgentWindow(document));
    });
}

void AppMainWindow::OpenDocument(const BookmarkedFolderItem &file, bool show)
{
    windowMain::OpenDocument(file.nativePath(), show);
}

// Static because it runs while the base class is still being constructed, before this object's own
// part exists.
windowMain::Services AppMainWindow::servicesOf(const App *app)
{
    windowMain::Services services;
    services.homeFile = [app]() { return app->HomeFile().nativePath(); };
    services.homeTemplate = [app]() { return app->HomeTemplate().nativePath(); };
    // Copied once per window, whereas the callbacks around it ask App again at each call.
    services.showDiffs = app->ShowDiffs();
    services.defaultView = [app]() { return app->DefaultView(); };
    services.agentWindows = true;
    // A file open in any main window is not saved onto from another, nor
    // opened again in another.
    services.documentHolding = [app](const QString &nativePath, const MarkdownFile *except) {
        return app->documentHolding(nativePath, except);
    };
    return services;
}
