#pragma once

#include "app/bookmarkedfolderitem.h"

#include <QAction>

class App;

// An entry of the Recent submenu: captioned with the file's native path,
// it opens the file in the front main window of `app` when chosen.
class OpenRecentMenuItem : public QAction
{
    Q_OBJECT

public:
    OpenRecentMenuItem(App *app, const BookmarkedFolderItem &file, QObject *parent = nullptr);

    // The file the entry opens.
    BookmarkedFolderItem tag() const { return m_file; }

    // Opens the file through App::OpenFile; returns true (handled).
    bool Event_MenuItemSelected();

private:
    App *m_app;
    BookmarkedFolderItem m_file;
};
