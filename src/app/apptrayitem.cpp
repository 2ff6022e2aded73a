/*
 * Puts an icon in the desktop's tray when there is one and turns presses on it into App calls.
 */
#include "app/apptrayitem.h"

#include "app/app.h"

#include <QIcon>
#include <QPixmap>

AppTrayItem::AppTrayItem(App *app, QObject *parent)
    : QObject(parent)
    , m_app(app)
{
    // A tray that may come later (a panel restarting) is not waited for.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Made only past the tray test, so a null m_icon means no tray was found, which isShown()
    // relies on.
    m_icon = new QSystemTrayIcon(QIcon(QPixmap::fromImage(App::icon512())), this);
    m_icon->setToolTip(toolTip());
    connect(m_icon, &QSystemTrayIcon::activated, this, &AppTrayItem::Action);
    m_icon->show();
}

void AppTrayItem::Action(QSystemTrayIcon::ActivationReason reason)
{
    App *app = m_app;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        // Goes first so that a front-most window is set by the time reopen() runs.
        app->getFrontmostWindow();
        app->reopen();
        break;
    case QSystemTrayIcon::Context:
    case QSystemTrayIcon::MiddleClick:
        app->showMenu();
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
}
