#pragma once

#include "app/app.h"
#include "app/mainmenubar.h"
#include "app/mainwindowinterface.h"
#include "app/recentfiles.h"
#include "fakedocument.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QStringList>

// A main window with the shared menu bar that records what the shell asks
// of it and shows `document` when one is set.
class FakeMainWindow : public QMainWindow, public MainWindowInterface
{
public:
    explicit FakeMainWindow(App *app)
        : m_app(app)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        MainMenuBar::instance()->installOn(menuBar());
    }

    QList<QPair<QString, bool>> opened;
    int homeReloads = 0;
    int pinReloads = 0;
    int newDocuments = 0;
    DocumentInterface *document = nullptr;
    // As if the user cancelled a save question when the window closes.
    bool userCancelsClosing = false;

    QWidget *windowWidget() override { return this; }
    DocumentInterface *currentViewer() const override { return document; }
    void NewDocument() override { ++newDocuments; }
    void OpenDocument(const BookmarkedFolderItem &file, bool show) override
    {
        opened << qMakePair(file.nativePath(), show);
        m_app->recents()->UpdateRecents(file);
    }
    void ReloadHome() override { ++homeReloads; }
    void ReloadPins() override { ++pinReloads; }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (userCancelsClosing) {
            event->ignore();
            return;
        }
        m_app->mainWindowClosing(this);
        QMainWindow::closeEvent(event);
    }

private:
    App *m_app;
};
