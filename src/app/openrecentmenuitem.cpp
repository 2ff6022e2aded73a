#include "app/openrecentmenuitem.h"

#include "app/app.h"

OpenRecentMenuItem::OpenRecentMenuItem(App *app, const BookmarkedFolderItem &file, QObject *parent)
    : QAction(parent)
    , m_app(app)
    , m_file(file)
{
    // "&" in a path would otherwise mark an access key and vanish.
    setText(QString(file.nativePath()).replace(QLatin1Char('&'), QLatin1String("&&")));
    setMenuRole(QAction::NoRole);
    connect(this, &QAction::triggered, this, &OpenRecentMenuItem::Event_MenuItemSelected);
}

bool OpenRecentMenuItem::Event_MenuItemSelected()
{
    m_app->OpenFile(m_file, false);
    return true;
}
