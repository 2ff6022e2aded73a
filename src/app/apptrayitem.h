#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class App;

// The program's item in the desktop's tray (status area): a click brings the
// front main window forward, making one when none is open; a secondary click
// pops up App::showMenu. Where the desktop has no tray the item shows nothing
// and does nothing by itself. The shell does not make one at start-up.
class AppTrayItem : public QObject
{
    Q_OBJECT

public:
    explicit AppTrayItem(App *app, QObject *parent = nullptr);

    // Whether the item stands in a tray.
    bool isShown() const { return m_icon && m_icon->isVisible(); }

    // The item's fixed tooltip.
    static QString toolTip() { return QStringLiteral("Marvolin"); }

    // A press on the item: Trigger (and a double click) brings the front main
    // window forward; Context (and a middle click) shows the menu.
    void Action(QSystemTrayIcon::ActivationReason reason);

private:
    App *m_app;
    QSystemTrayIcon *m_icon = nullptr;
};
