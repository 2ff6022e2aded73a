#pragma once

#include "app/mainwindowinterface.h"
#include "document/markdownfile.h"
#include "mainwindow/windowmain.h"

class App;

// The main window as the shell makes it: the document window with the
// shared menu bar, reachable through the shell's main-window interface, given
// the shell's Home document and settings, and with its requests (recent
// files, activation, closing, links, new windows, agent windows, pins)
// connected to the shell.
class AppMainWindow : public windowMain, public MainWindowInterface
{
    Q_OBJECT

public:
    // With `loadPins` the window opens the pinned files when it opens.
    explicit AppMainWindow(App *app, bool loadPins = true);

    QWidget *windowWidget() override { return this; }
    MarkdownFile *currentViewer() const override { return windowMain::currentViewer(); }
    void NewDocument() override { windowMain::NewDocument(); }
    using windowMain::OpenDocument;
    void OpenDocument(const BookmarkedFolderItem &file, bool show) override;
    void ReloadHome() override { windowMain::ReloadHome(); }
    void ReloadPins() override { windowMain::refreshPins(); }

private:
    static windowMain::Services servicesOf(const App *app);
};
